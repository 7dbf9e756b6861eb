#include "switching/restart.h"

#include <thread>
#include <utility>

#include "apache/config_view.h"
#include "apache/service_command.h"
#include "os/interrupt.h"
#include "os/process.h"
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

// How long the tool waits for the copy that stops and starts apart: its own
// retries, and its start as a program.
constexpr std::chrono::milliseconds APART_LIMIT = START_RETRY_LIMIT + std::chrono::milliseconds(15000);

// The copy's exit status for each answer; the others are no answer.
constexpr std::pair<StartResult, int> EXIT_STATUSES[] = {
    {StartResult::Accepted, 20},      {StartResult::StillStopping, 21}, {StartResult::Refused, 22},
    {StartResult::NoSuchService, 23}, {StartResult::CannotOpen, 24},
};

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

// Repeats `request` while the service is still stopping (or its unit busy).
template <typename Request>
StartResult whileStopping(const RetryClock& clock, StartResult answer, Request&& request) {
    const auto deadline = clock.now() + START_RETRY_LIMIT;
    while (answer == StartResult::StillStopping && clock.now() < deadline) {
        clock.sleep(START_RETRY_PAUSE);
        answer = request();
    }
    return answer;
}

// Waits for an accepted start to run. A refusal that waiting cannot clear
// ends at once.
RestartResult runningAfter(os::ServiceManager& manager, const std::string& name, const RetryClock& clock,
                           StartResult answer) {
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

// The graceful restart, where the service has one: how it ended, or nothing
// where the stop-and-start way is to follow (no such restart, a refusal,
// the service stopped, its old configuration kept). One that is still
// starting at the limit is not stopped on top: a service whose start is
// pending cannot be stopped on Windows.
std::optional<RestartResult> restartGracefully(os::ServiceManager& manager, const RetryClock& clock,
                                               const std::string& service) {
    const std::optional<StartResult> asked = manager.gracefulRestart(service);
    if (!asked) {
        return std::nullopt;
    }
    const StartResult answer =
        whileStopping(clock, *asked, [&] { return manager.gracefulRestart(service).value_or(StartResult::Refused); });
    if (answer != StartResult::Accepted) {
        return std::nullopt;
    }
    const RestartResult result = awaitRunning(manager, service, clock);
    if (result == RestartResult::StoppedAgain ||
        (result == RestartResult::Started && manager.gracefulRestartFailed(service))) {
        return std::nullopt;
    }
    return result;
}

// The stop and the start: one job where the manager has that, else apart
// from the console where that can be, else here.
StartResult stopAndStart(os::ServiceManager& manager, const RetryClock& clock, const std::string& service,
                         const StopAndStartApart& apart) {
    // A job of the manager's own finishes even if the tool is ended half way.
    if (const std::optional<StartResult> oneJob = manager.restart(service)) {
        return whileStopping(clock, *oneJob, [&] { return manager.restart(service).value_or(StartResult::Refused); });
    }
    if (apart) {
        if (const std::optional<StartResult> answer = apart(service)) {
            return *answer;
        }
    }
    return stopThenStart(manager, clock, service);
}

}  // namespace

RestartTarget restartTargetOf(const FoundService& service, const std::string& httpdConfPath) {
    const bool known = !service.server.configFile.empty();
    return RestartTarget{service.name, known ? service.server.configFile : httpdConfPath, service.server.serverRoot};
}

RetryClock systemClock() {
    return RetryClock{[] { return std::chrono::steady_clock::now(); },
                      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                      [] { return os::heldInterrupt() != 0; }};
}

StartResult stopThenStart(os::ServiceManager& manager, const RetryClock& clock, const std::string& service) {
    // Only a service that cannot be opened ends here: one that is not
    // running refuses the stop, and the start goes on all the same.
    if (manager.stop(service) != os::StopResult::Requested) {
        return StartResult::CannotOpen;
    }
    os::startOwed(service);
    // The stop does not wait for the service to go down, so the start is
    // refused until it has.
    const StartResult answer = whileStopping(clock, manager.start(service), [&] { return manager.start(service); });
    os::startAnswered();
    return answer;
}

int exitStatusOf(StartResult answer) {
    for (const auto& [known, status] : EXIT_STATUSES) {
        if (known == answer) {
            return status;
        }
    }
    return 1;
}

std::optional<StartResult> answerOfExitStatus(int status) {
    for (const auto& [answer, known] : EXIT_STATUSES) {
        if (known == status) {
            return answer;
        }
    }
    return std::nullopt;
}

std::optional<StartResult> stopAndStartApart(const std::string& service) {
    const std::unique_ptr<os::ApartProgram> copy =
        os::startOwnCopyApart({std::string(STOP_AND_START_ARGUMENT), service});
    if (!copy) {
        return std::nullopt;
    }
    // One that does not end in time is taken for a start that never came.
    const std::optional<int> status = copy->exitStatus(APART_LIMIT);
    return status ? answerOfExitStatus(*status) : StartResult::Refused;
}

RestartOutcome restartService(os::ServiceManager& manager, const RetryClock& clock, const RestartTarget& target,
                              RestartWay asked, const StopAndStartApart& apart) {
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
    std::optional<RestartResult> graceful;
    if (outcome.connected && asked == RestartWay::Graceful) {
        graceful = restartGracefully(manager, clock, service);
    }
    if (graceful) {
        outcome.way = RestartWay::Graceful;
        outcome.result = *graceful;
    } else {
        outcome.way = outcome.connected ? std::optional(RestartWay::StopAndStart) : std::nullopt;
        // No copy is started to find that there is no connection either.
        const StopAndStartApart& copy = outcome.connected ? apart : StopAndStartApart();
        outcome.result = runningAfter(manager, service, clock, stopAndStart(manager, clock, service, copy));
    }
    if (outcome.result == RestartResult::StoppedAgain && !outcome.errorLog.empty()) {
        outcome.errorLogLines = errorLogSince(outcome.errorLog, mark);
    }
    return outcome;
}

}  // namespace docroot
