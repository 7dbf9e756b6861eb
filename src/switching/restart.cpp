#include "switching/restart.h"

#include <thread>

#include "apache/config_view.h"
#include "apache/service_command.h"
#include "os/interrupt.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {
// Where the server logs its errors without an ErrorLog, under its root.
constexpr std::string_view DEFAULT_ERROR_LOG = "logs/error.log";
}  // namespace

std::string errorLogOf(const std::string& httpdConfPath, const std::string& serverRoot) {
    const ConfigViewOutcome read = readConfigView(httpdConfPath, nullptr, true);
    if (!read.read.read) {
        return {};
    }
    const ConfigView& view = read.view;
    const std::string log = view.mainErrorLog.value_or(std::string(DEFAULT_ERROR_LOG));
    // A pipe to a program, or the system's log.
    if (log.starts_with('|') || startsWithNoCase(log, "syslog")) {
        return {};
    }
    if (isServerAbsolute(log)) {
        return log;
    }
    if (isServerAbsolute(view.serverRoot)) {
        return underServerRoot(view.serverRoot, log);
    }
    if (!serverRoot.empty()) {
        return underServerRoot(serverRoot, log);
    }
    // The standard layout: the server root holds the configuration's folder.
    const std::string root = parentFolder(parentFolder(os::absolutePath(httpdConfPath)));
    return root.empty() ? std::string() : underServerRoot(root, log);
}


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
            case ServiceState::NoSuchService:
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
        // The start has been accepted: ending now leaves nothing half done.
        if (clock.interrupted && clock.interrupted()) {
            return RestartResult::Interrupted;
        }
        clock.sleep(START_RETRY_PAUSE);
    }
}

// Repeats `request` while the service is still stopping, then waits for it to
// run. A refusal that waiting cannot clear ends at once.
template <typename Request>
RestartResult untilStarted(os::ServiceManager& manager, const std::string& name, const RetryClock& clock,
                           StartResult answer, Request&& request) {
    const auto deadline = clock.now() + START_RETRY_LIMIT;
    while (answer == StartResult::StillStopping && clock.now() < deadline) {
        clock.sleep(START_RETRY_PAUSE);
        answer = request();
    }
    os::startAnswered();
    switch (answer) {
        case StartResult::Accepted:
            return awaitRunning(manager, name, clock);
        case StartResult::NoSuchService:
        case StartResult::CannotOpen:
            return RestartResult::CannotOpen;
        case StartResult::StillStopping:
        case StartResult::Refused:
            break;
    }
    return RestartResult::NotStarted;
}

}  // namespace

RetryClock systemClock() {
    return RetryClock{[] { return std::chrono::steady_clock::now(); },
                      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                      [] { return os::heldInterrupt() != 0; }};
}

RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock, const RestartTarget& target) {
    RestartOutcome outcome;
    outcome.service = target.service;
    outcome.connected = manager.connect();
    const std::string& service = target.service;
    // A disabled service would refuse the start after the stop, and stay down.
    if (const auto config = manager.config(service); config && config->disabled) {
        outcome.result = RestartResult::Disabled;
        return outcome;
    }
    if (outcome.connected && !target.httpdConfPath.empty()) {
        outcome.errorLog = errorLogOf(target.httpdConfPath, target.serverRoot);
    }
    const ErrorLogMark mark = outcome.errorLog.empty() ? ErrorLogMark{} : markErrorLog(outcome.errorLog);
    // A job of the manager's own finishes even if the tool is ended half way.
    if (const std::optional<StartResult> oneJob = manager.restart(service)) {
        outcome.result = untilStarted(manager, service, clock, *oneJob,
                                      [&] { return manager.restart(service).value_or(StartResult::Refused); });
    } else if (manager.stop(service) != os::StopResult::Requested) {
        // Only a service that cannot be opened ends here: one that is not
        // running refuses the stop, and the start goes on all the same.
        outcome.result = RestartResult::CannotOpen;
    } else {
        os::startOwed(service);
        // The stop does not wait for the service to go down, so the start is
        // refused until it has.
        outcome.result =
            untilStarted(manager, service, clock, manager.start(service), [&] { return manager.start(service); });
    }
    if (outcome.result == RestartResult::StoppedAgain && !outcome.errorLog.empty()) {
        outcome.errorLogLines = errorLogSince(outcome.errorLog, mark);
    }
    return outcome;
}

}  // namespace docroot
