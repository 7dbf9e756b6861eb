// Restarting the web server service so that it reads its new configuration.
#pragma once

#include <chrono>
#include <functional>

#include "switching/service_manager.h"
#include "text/console.h"

namespace docroot {

// How the start step waits between refused attempts; tests substitute a
// clock that does not really sleep.
struct RetryClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

RetryClock systemClock();

inline constexpr std::chrono::milliseconds START_RETRY_PAUSE{100};
inline constexpr std::chrono::milliseconds START_RETRY_LIMIT{60000};
// How long an accepted start may take to report the service running.
inline constexpr std::chrono::milliseconds START_WAIT_LIMIT{30000};

void stopService(Console& console, ServiceManager& manager, const std::string& name);
// Starts the service and waits until it is reported running before saying so.
void startService(Console& console, ServiceManager& manager, const std::string& name, const RetryClock& clock);

// Stops and starts SERVICE_NAME. Fatal when the service cannot be opened.
void restartService(Console& console, ServiceManager& manager, const RetryClock& clock);

}  // namespace docroot
