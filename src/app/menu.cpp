#include "app/menu.h"

#include <string>
#include <utility>

#include "app/chooser.h"
#include "app/dialogues.h"
#include "app/messages.h"
#include "config_location/config_location.h"
#include "projects/projects.h"
#include "text/text.h"

namespace docroot {

namespace {

std::string startUp(Console& console) {
    say(console, messages::BANNER);
    StoredLocation stored = loadLocation();
    if (!stored.read) {
        reportFatal(console, messages::ERROR_LOCATION_FILE);
    }
    if (!isValidHttpdConf(stored.path)) {
        say(console, messages::NOT_FOUND);
        return askHttpdConfLocation(console);
    }
    return std::move(stored.path);
}

}  // namespace

void runMainMenu(Console& console, os::ServiceManager& manager, const RetryClock& clock) {
    std::string httpdConfPath = startUp(console);
    std::string typed;
    ProjectList projects;
    for (;;) {
        LoadedProjects loaded = loadProjects(std::move(projects));
        if (!loaded.read) {
            reportFatal(console, messages::ERROR_LOAD_PROJECTS);
        }
        projects = std::move(loaded.projects);
        say(console, messages::MENU);
        if (!askLine(console, typed)) {
            endProcess(console, EXIT_DONE);
        }
        switch (parseChoice(typed).value_or(0)) {
            case 1: {
                const int chosen = chooseProject(console, projects, messages::SWITCH_PROMPT);
                if (chosen != CANCEL) {
                    runSwitch(console, httpdConfPath, projects[static_cast<std::size_t>(chosen)], manager, clock);
                }
                break;
            }
            case 2:
                createProject(console);
                break;
            case 3: {
                const int chosen = chooseProject(console, projects, messages::DELETE_PROMPT);
                if (chosen != CANCEL) {
                    removeProject(console, projects[static_cast<std::size_t>(chosen)]);
                }
                break;
            }
            case 4:
                httpdConfPath = askHttpdConfLocation(console);
                break;
            case 5:
                endProcess(console, EXIT_DONE);
            default:
                say(console, messages::INVALID_CHOICE);
                break;
        }
    }
}

}  // namespace docroot
