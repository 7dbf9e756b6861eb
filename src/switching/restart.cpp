#include "switching/restart.h"

#include <thread>

namespace docroot {

namespace {

using os::ServiceState;
using os::StartResult;

// An accepted start says nothing yet: the server may still fail while it
// comes up (a port taken, a module that does not load). Where the state
// cannot be read, the accepted start has to stand for success.
RestartResult awaitRunning(os::ServiceManager& manager, const std::string& name, const RetryClock& clock) {
    const auto deadline = clock.now() + START_WAIT_LIMIT;
    for (;;) {
        switch (manager.state(name)) {
            case ServiceState::Running:
            case ServiceState::Unknown:
            case ServiceState::CannotOpen:
                return RestartResult::Started;
            case ServiceState::Stopped:
                return RestartResult::StoppedAgain;
            case ServiceState::Starting:
                break;
        }
        if (clock.now() >= deadline) {
            return RestartResult::NotStarted;
        }
        clock.sleep(START_RETRY_PAUSE);
    }
}

}  // namespace

RetryClock systemClock() {
    return RetryClock{[] { return std::chrono::steady_clock::now(); },
                      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

bool stopService(os::ServiceManager& manager, const std::string& name) {
    // A service that is not running refuses the stop; the start goes on anyway.
    return manager.stop(name) == os::StopResult::Requested;
}

RestartResult startService(os::ServiceManager& manager, const std::string& name, const RetryClock& clock) {
    // The stop does not wait for the service to go down, so the start is
    // refused until it has; a refusal that waiting cannot clear ends at once.
    const auto deadline = clock.now() + START_RETRY_LIMIT;
    StartResult result = manager.start(name);
    while (result == StartResult::StillStopping && clock.now() < deadline) {
        clock.sleep(START_RETRY_PAUSE);
        result = manager.start(name);
    }
    switch (result) {
        case StartResult::Accepted:
            return awaitRunning(manager, name, clock);
        case StartResult::CannotOpen:
            return RestartResult::CannotOpen;
        case StartResult::StillStopping:
        case StartResult::Refused:
            break;
    }
    return RestartResult::NotStarted;
}

RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock) {
    RestartOutcome outcome;
    outcome.connected = manager.connect();
    if (!stopService(manager, SERVICE_NAME)) {
        outcome.result = RestartResult::CannotOpen;
        return outcome;
    }
    outcome.result = startService(manager, SERVICE_NAME, clock);
    return outcome;
}

}  // namespace docroot
