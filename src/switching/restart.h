// Restarting the web server service so that it reads its new configuration.
// The waiting policy lives here, with an injected clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apache/error_log.h"
#include "os/service_manager.h"
#include "switching/service_choice.h"

namespace docroot {

// How the restart waits between attempts; tests substitute a clock that
// does not really sleep.
struct RetryClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    // True once the user has asked the tool to end; cuts a wait short where
    // that is safe. May be left empty.
    std::function<bool()> interrupted;
};

RetryClock systemClock();

inline constexpr std::chrono::milliseconds START_RETRY_PAUSE{100};
inline constexpr std::chrono::milliseconds START_RETRY_LIMIT{60000};
// How long an accepted start may take to report the service running.
inline constexpr std::chrono::milliseconds START_WAIT_LIMIT{30000};

// How the service is restarted: Apache's graceful restart through the
// service manager, where the service has one (os::ServiceManager::
// gracefulRestart), else, and where the user asks for it, by a stop and a
// start (one job of the manager's where it has that).
enum class RestartWay { Graceful, StopAndStart };

enum class RestartResult {
    Started,       // reported running (or accepted, where the state cannot be read)
    CannotOpen,    // the service cannot be opened for the stop or the start
    NotStarted,    // the start was refused, or it was still starting at the limit
    StoppedAgain,  // it stopped again while it came up
    Interrupted,   // the start was accepted; the wait for running was cut short
    Disabled,      // it is disabled: it was neither stopped nor started
};

// The service to restart, and where its server would say why it did not
// come up.
struct RestartTarget {
    std::string service;
    // The configuration its server reads, and its server root where known:
    // they tell where the error log is. Read only once the manager answers.
    std::string httpdConfPath;
    std::string serverRoot;
};

// The service, and where its server's error log can be found: from the
// file its server reads where that is known, else from `httpdConfPath`.
RestartTarget restartTargetOf(const FoundService& service, const std::string& httpdConfPath);

struct RestartOutcome {
    bool connected = true;  // false: no connection to the service manager
    RestartResult result = RestartResult::Started;
    std::string service;
    // The way taken last; nothing where the manager was asked for none (no
    // connection, a disabled service).
    std::optional<RestartWay> way;
    // StoppedAgain: the server's error log (its path; empty where it is no
    // file) and what it wrote since the restart began.
    std::string errorLog;
    ErrorLogLines errorLogLines;
};

// The file the main server of `httpdConfPath` logs its errors to: its
// ErrorLog under its ServerRoot (else under `serverRoot`, else under the
// folder above the configuration's folder), logs/error.log there without
// one. Empty where the log is no file (a pipe, syslog) or the configuration
// cannot be read. httpd.conf alone, as the server reads it.
std::string errorLogOf(const std::string& httpdConfPath, const std::string& serverRoot);

// The stop and start of the stop-and-start way, asked for by a copy of the
// tool that runs apart from its console, so that a closed console window,
// which ends the tool within seconds on Windows, cannot leave the service
// stopped: the copy's answer to the start, or nothing where no copy was
// started (there is no need for one on the platform, or it failed) and the
// tool asks for them itself.
using StopAndStartApart = std::function<std::optional<os::StartResult>(const std::string& service)>;

// The one that starts a copy of the tool (os::startOwnCopyApart) with
// STOP_AND_START_ARGUMENT and the service's name, and waits for its answer.
std::optional<os::StartResult> stopAndStartApart(const std::string& service);

// The copy's first argument; the service's name follows it.
inline constexpr std::string_view STOP_AND_START_ARGUMENT = "--stop-and-start-apart";

// The stop, then the start, repeated while it is refused because the stop
// is still under way: the answer to the start, CannotOpen where the stop
// could not be asked for.
os::StartResult stopThenStart(os::ServiceManager& manager, const RetryClock& clock, const std::string& service);

// The copy's answer as its exit status, and back; nothing for a status that
// is no answer (the copy failed).
int exitStatusOf(os::StartResult answer);
std::optional<os::StartResult> answerOfExitStatus(int status);

// Restarts the service the way asked for: gracefully where the service has
// such a restart and takes it, and otherwise, or where a graceful restart
// leaves it stopped or on its old configuration, by a stop and a start, as
// one job where the manager can, else apart from the console where `apart`
// can, else itself. A disabled service is left as it is.
RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock, const RestartTarget& target,
                              RestartWay asked = RestartWay::Graceful, const StopAndStartApart& apart = {});

}  // namespace docroot
