// Restarting the web server service so that it reads its new configuration.
// The waiting policy lives here, with an injected clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "os/service_manager.h"

namespace docroot {

inline constexpr const char* SERVICE_NAME = "wampapache";
// The name the 64-bit installs give the service; used where the manager
// knows no SERVICE_NAME.
inline constexpr const char* SERVICE_NAME_64 = "wampapache64";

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
};

struct RestartOutcome {
    bool connected = true;  // false: no connection to the service manager
    RestartResult result = RestartResult::Started;
};

// Restarts SERVICE_NAME, or SERVICE_NAME_64 where the manager knows no
// SERVICE_NAME: as one job where the manager can, else by a stop and a start.
RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock);

// Asks `ask` about SERVICE_NAME, then, where the manager knows no service of
// that name, about SERVICE_NAME_64; `name` is left at the last name asked.
template <typename Ask>
auto askFirstKnownService(Ask&& ask, std::string& name) {
    name = SERVICE_NAME;
    auto answer = ask(name);
    if (answer == decltype(answer)::NoSuchService) {
        name = SERVICE_NAME_64;
        answer = ask(name);
    }
    return answer;
}

}  // namespace docroot
