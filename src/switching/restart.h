// Restarting the web server service so that it reads its new configuration.
// The waiting policy lives here, with an injected clock.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "os/service_manager.h"

namespace docroot {

inline constexpr const char* SERVICE_NAME = "wampapache";

// How the restart waits between attempts; tests substitute a clock that
// does not really sleep.
struct RetryClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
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
};

struct RestartOutcome {
    bool connected = true;  // false: no connection to the service manager
    RestartResult result = RestartResult::Started;
};

// Asks the service to stop; false when it cannot be opened.
bool stopService(os::ServiceManager& manager, const std::string& name);

// Starts the service, retrying while its stop completes, and waits until it
// is reported running.
RestartResult startService(os::ServiceManager& manager, const std::string& name, const RetryClock& clock);

// Stops and starts SERVICE_NAME.
RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock);

}  // namespace docroot
