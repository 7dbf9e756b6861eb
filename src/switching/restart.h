// Restarting the web server service so that it reads its new configuration.
// The waiting policy lives here, with an injected clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "apache/error_log.h"
#include "os/service_manager.h"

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

struct RestartOutcome {
    bool connected = true;  // false: no connection to the service manager
    RestartResult result = RestartResult::Started;
    std::string service;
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

// Restarts the service, as one job where the manager can, else by a stop
// and a start; a disabled service is left as it is.
RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock, const RestartTarget& target);

}  // namespace docroot
