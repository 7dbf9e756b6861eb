#include "switching/restart.h"

#include <thread>

namespace docroot {

namespace {
constexpr std::string_view ERROR_OPEN = "Unable to open service.";
constexpr std::string_view STARTED = "Service started successfully!\n";
constexpr std::string_view ERROR_START = "\nUnable to start service. You will need to do so manually. [Error #SCP-2]\n";
constexpr std::string_view ERROR_STOPPED_AGAIN =
    "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";

// An accepted start says nothing yet: the server may still fail while it
// comes up (a port taken, a module that does not load). Where the state
// cannot be read, the accepted start has to stand for success.
void awaitRunning(Console& console, ServiceManager& manager, const std::string& name, const RetryClock& clock) {
    if (!manager.openService(name, ServiceAccess::Query)) {
        say(console, STARTED);
        return;
    }
    const auto deadline = clock.now() + START_WAIT_LIMIT;
    for (;;) {
        const ServiceState state = manager.queryState();
        if (state == ServiceState::Running || state == ServiceState::Unknown) {
            say(console, STARTED);
            break;
        }
        if (state == ServiceState::Stopped) {
            say(console, ERROR_STOPPED_AGAIN);
            break;
        }
        if (clock.now() >= deadline) {
            say(console, ERROR_START);
            break;
        }
        clock.sleep(START_RETRY_PAUSE);
    }
    manager.closeService();
}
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
    StartResult result = manager.requestStart();
    while (result == StartResult::StillStopping && clock.now() < deadline) {
        clock.sleep(START_RETRY_PAUSE);
        result = manager.requestStart();
    }
    manager.closeService();
    if (result == StartResult::Accepted) {
        awaitRunning(console, manager, name, clock);
    } else {
        say(console, ERROR_START);
    }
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
