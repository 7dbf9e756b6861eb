#include "app/dialogues.h"

#include "app/messages.h"
#include "config_location/config_location.h"
#include "switching/switch.h"
#include "text/text.h"

namespace docroot {

namespace {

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
    }
}

}  // namespace

std::string askHttpdConfLocation(Console& console) {
    std::string typed;
    std::string location;
    for (;;) {
        say(console, messages::LOCATION_PROMPT);
        if (!askLine(console, typed)) {
            endProcess(console, EXIT_FATAL);
        }
        location = typedPath(typed);
        if (isValidHttpdConf(location)) {
            break;
        }
        say(console, messages::NOT_VALID);
    }
    const StoreOutcome stored = storeLocation(location);
    switch (stored.result) {
        case StoreResult::Stored:
            break;
        case StoreResult::NoLocationFile:
            reportFatal(console, messages::ERROR_NO_LOCATION_FILE);
        case StoreResult::WriteFailed:
            reportFatal(console, messages::ERROR_LOCATION_TEMP);
    }
    say(console, messages::LOCATION_CHANGED);
    return location;
}

void createProject(Console& console) {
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
    if (!addProject(name, src).done) {
        reportFatal(console, messages::ERROR_ADD_PROJECT);
    }
    say(console, messages::PROJECT_ADDED);
}

void removeProject(Console& console, const Project& project) {
    if (!deleteProject(project).done) {
        reportFatal(console, messages::ERROR_DELETE_PROJECT);
    }
    say(console, messages::PROJECT_DELETED);
}

void runSwitch(Console& console, std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
               const RetryClock& clock) {
    if (!isValidHttpdConf(httpdConfPath)) {
        say(console, messages::NOT_FOUND);
        httpdConfPath = askHttpdConfLocation(console);
    }
    const auto applied = [&console](const std::vector<std::string>& alsoChanged) {
        say(console, messages::SWITCHED);
        for (const auto& file : alsoChanged) {
            say(console, std::string(messages::ALSO_CHANGED_BEFORE).append(file).append(messages::ALSO_CHANGED_AFTER));
        }
        say(console, messages::RESTARTING);
    };
    const SwitchOutcome outcome = switchProject(httpdConfPath, project, manager, clock, applied);
    switch (outcome.result) {
        case SwitchResult::Switched:
            sayRestart(console, outcome.restart);
            break;
        case SwitchResult::ReadFailed:
            reportFatal(console, messages::ERROR_READ_CONF);
        case SwitchResult::WriteFailed:
            reportFatal(console, messages::ERROR_CONF_TEMP);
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
