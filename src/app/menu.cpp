#include "app/menu.h"

#include <string>
#include <utility>

#include "app/chooser.h"
#include "app/dialogues.h"
#include "app/messages.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "projects/projects.h"
#include "text/text.h"

namespace docroot {

namespace {

std::string startUp(Console& console, const RetryClock& clock) {
    say(console, messages::BANNER);
    StoredLocation stored =
        readSettled(console, clock, loadLocation, [](const StoredLocation& read) { return !read.read; });
    if (!stored.read) {
        reportFatal(console, messages::ERROR_LOCATION_FILE, stored.error);
    }
    // Where the new location could not be stored, the menu comes anyway; a
    // switch asks again.
    ensureUsableLocation(console, stored.path, clock);
    return std::move(stored.path);
}

}  // namespace

void runMainMenu(Console& console, os::ServiceManager& manager, const RetryClock& clock) {
    std::string httpdConfPath = startUp(console, clock);
    std::string typed;
    ProjectList projects;
    for (;;) {
        // The change an option made has been told; an interrupt held back
        // during it ends the tool here, before the next question.
        endIfInterrupted(console);
        // A second look, where needed, starts from an empty list.
        LoadedProjects loaded = readSettled(
            console, clock, [&projects] { return loadProjects(std::move(projects)); },
            [](const LoadedProjects& read) { return !read.read; });
        if (!loaded.read) {
            reportFatal(console, messages::ERROR_LOAD_PROJECTS, loaded.error);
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
                createProject(console, clock);
                break;
            case 3: {
                const int chosen = chooseProject(console, projects, messages::DELETE_PROMPT);
                if (chosen != CANCEL) {
                    removeProject(console, projects[static_cast<std::size_t>(chosen)], clock);
                }
                break;
            }
            case 4:
                if (auto location = askHttpdConfLocation(console, clock)) {
                    httpdConfPath = std::move(*location);
                }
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
