#include "switching/restart.h"

#include <thread>

namespace docroot {

namespace {
constexpr std::string_view ERROR_OPEN = "Unable to open service.";
}  // namespace

RetryClock systemClock() {
    return RetryClock{[] { return std::chrono::steady_clock::now(); },
                      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

void stopService(Console& console, ServiceManager& manager, const std::string& name) {
    if (!manager.openService(name, ServiceAccess::Stop)) {
        reportFatal(console, ERROR_OPEN);
    }
    // A service that is not running refuses the stop; the start goes on anyway.
    manager.requestStop();
    manager.closeService();
}

void startService(Console& console, ServiceManager& manager, const std::string& name, const RetryClock& clock) {
    if (!manager.openService(name, ServiceAccess::Start)) {
        reportFatal(console, ERROR_OPEN);
    }
    // The stop does not wait for the service to go down, so the start is
    // refused until it has; a refusal that waiting cannot clear ends at once.
    const auto deadline = clock.now() + START_RETRY_LIMIT;
    for (;;) {
        const StartResult result = manager.requestStart();
        if (result == StartResult::Accepted) {
            say(console, "Service started successfully!\n");
            break;
        }
        if (result == StartResult::Refused || clock.now() >= deadline) {
            say(console, "\nUnable to start service. You will need to do so manually. [Error #SCP-2]\n");
            break;
        }
        clock.sleep(START_RETRY_PAUSE);
    }
    manager.closeService();
}

void restartService(Console& console, ServiceManager& manager, const RetryClock& clock) {
    if (!manager.connect()) {
        say(console, "\nUnable to restart service. You will need to do so manually. [Error #SCP-1]\n");
    }
    stopService(console, manager, SERVICE_NAME);
    startService(console, manager, SERVICE_NAME, clock);
    manager.disconnect();
}

}  // namespace docroot
