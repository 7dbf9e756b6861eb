#include "app/dialogues.h"

#include <utility>

#include "app/messages.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "switching/switch.h"
#include "text/text.h"

namespace docroot {

namespace {

// A check of a configuration that another instance may be replacing.
ConfCheckOutcome checkSettled(Console& console, const RetryClock& clock, const std::string& path) {
    return readSettled(
        console, clock, [&path] { return checkHttpdConf(path); },
        [](const ConfCheckOutcome& check) { return check.result == ConfCheck::Unreadable; });
}

void sayRestart(Console& console, const RestartOutcome& restart) {
    if (!restart.connected) {
        say(console, messages::NO_SERVICE_MANAGER);
    }
    switch (restart.result) {
        case RestartResult::Started:
            say(console, messages::STARTED);
            break;
        case RestartResult::CannotOpen:
            reportFatal(console, messages::ERROR_OPEN_SERVICE);
        case RestartResult::NotStarted:
            say(console, messages::NOT_STARTED);
            break;
        case RestartResult::StoppedAgain:
            say(console, messages::STOPPED_AGAIN);
            break;
        case RestartResult::Interrupted:
            say(console, messages::START_NOT_AWAITED);
            break;
    }
}

}  // namespace

std::optional<std::string> askHttpdConfLocation(Console& console, const RetryClock& clock) {
    std::string typed;
    std::string location;
    for (;;) {
        say(console, messages::LOCATION_PROMPT);
        if (!askLine(console, typed)) {
            endProcess(console, EXIT_FATAL);
        }
        location = typedPath(typed);
        const ConfCheckOutcome check = checkSettled(console, clock, location);
        if (check.result == ConfCheck::Valid) {
            break;
        }
        say(console, messages::NOT_VALID);
        sayFileError(console, check.error);
    }
    StoreOutcome stored;
    if (!whileWriterLocked(console, clock, [&] { stored = storeLocation(location); })) {
        return std::nullopt;
    }
    switch (stored.result) {
        case StoreResult::Stored:
            break;
        case StoreResult::NoLocationFile:
            reportFatal(console, messages::ERROR_NO_LOCATION_FILE, stored.error);
        case StoreResult::WriteFailed:
            reportFatal(console, messages::ERROR_LOCATION_TEMP, stored.error);
    }
    say(console, messages::LOCATION_CHANGED);
    return location;
}

bool ensureUsableLocation(Console& console, std::string& httpdConfPath, const RetryClock& clock) {
    const ConfCheckOutcome check = checkSettled(console, clock, httpdConfPath);
    if (check.result == ConfCheck::Valid) {
        return true;
    }
    say(console, messages::NOT_FOUND);
    sayFileError(console, check.error);
    std::optional<std::string> location = askHttpdConfLocation(console, clock);
    if (!location) {
        return false;
    }
    httpdConfPath = std::move(*location);
    return true;
}

void createProject(Console& console, const RetryClock& clock) {
    std::string typed;
    say(console, messages::NAME_PROMPT);
    if (!askLine(console, typed)) {
        endProcess(console, EXIT_DONE);
    }
    const std::string name = trim(typed);
    say(console, messages::DIRECTORY_PROMPT);
    if (!askLine(console, typed)) {
        endProcess(console, EXIT_DONE);
    }
    const std::string src(typedPath(typed));
    ProjectFileOutcome added;
    if (!whileWriterLocked(console, clock, [&] { added = addProject(name, src); })) {
        return;
    }
    if (!added.done) {
        reportFatal(console, messages::ERROR_ADD_PROJECT, added.error);
    }
    say(console, messages::PROJECT_ADDED);
}

void removeProject(Console& console, const Project& project, const RetryClock& clock) {
    ProjectFileOutcome deleted;
    if (!whileWriterLocked(console, clock, [&] { deleted = deleteProject(project); })) {
        return;
    }
    if (!deleted.done) {
        reportFatal(console, messages::ERROR_DELETE_PROJECT, deleted.error);
    }
    say(console, messages::PROJECT_DELETED);
}

void runSwitch(Console& console, std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
               const RetryClock& clock) {
    if (!ensureUsableLocation(console, httpdConfPath, clock)) {
        return;
    }
    const auto applied = [&console](const std::vector<std::string>& alsoChanged) {
        say(console, messages::SWITCHED);
        for (const auto& file : alsoChanged) {
            say(console, std::string(messages::ALSO_CHANGED_BEFORE).append(file).append(messages::ALSO_CHANGED_AFTER));
        }
        say(console, messages::RESTARTING);
    };
    // Locked from the rewrite through the restart.
    SwitchOutcome outcome;
    const bool ran = whileWriterLocked(
        console, clock, [&] { outcome = switchProject(httpdConfPath, project, manager, clock, applied); });
    if (!ran) {
        return;
    }
    switch (outcome.result) {
        case SwitchResult::Switched:
            sayRestart(console, outcome.restart);
            break;
        case SwitchResult::ReadFailed:
            reportFatal(console, messages::ERROR_READ_CONF, outcome.error);
        case SwitchResult::WriteFailed:
            reportFatal(console, messages::ERROR_CONF_TEMP, outcome.error);
        case SwitchResult::Refused: {
            std::string answer(messages::REJECTED);
            for (const auto& line : outcome.serverLines) {
                answer.append(line).push_back('\n');
            }
            say(console, answer);
            break;
        }
    }
}

}  // namespace docroot
