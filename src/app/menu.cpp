#include "app/menu.h"

#include <string>
#include <utility>

#include "app/actions.h"
#include "app/chooser.h"
#include "app/dialogues.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "projects/projects.h"
#include "text/text.h"

namespace docroot {

namespace {

std::string startUp(Screen& screen, const Context& context) {
    say(screen.out, messages::BANNER);
    if (!context.data.found()) {
        show(screen, noDataFolderReport(context.data));
    }
    // A change that a killed process left half done is mended first.
    repairShown(screen, context);
    StoredLocation stored = readSettled(
        secondLookIn(screen.err, context), [&context] { return loadLocation(context.data); },
        [](const StoredLocation& read) { return !read.read; });
    if (!stored.read) {
        show(screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    // Where the new location could not be stored, the menu comes anyway; a
    // switch asks again.
    ensureUsableLocation(screen, context, stored.path);
    return std::move(stored.path);
}

}  // namespace

void runMainMenu(Console& console, const Context& context) {
    Screen screen{console, console, true};
    std::string httpdConfPath = startUp(screen, context);
    std::string typed;
    ProjectList projects;
    for (;;) {
        // The change an option made has been told; an interrupt held back
        // during it ends the tool here, before the next question.
        endIfInterrupted(screen);
        // A second look, where needed, starts from an empty list.
        LoadedProjects loaded = readSettled(
            secondLookIn(console, context),
            [&projects, &context] { return loadProjects(context.data, std::move(projects)); },
            [](const LoadedProjects& read) { return !read.read; });
        if (!loaded.read) {
            show(screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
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
                    runSwitch(screen, context, httpdConfPath, projects[static_cast<std::size_t>(chosen)]);
                }
                break;
            }
            case 2:
                createProject(screen, context);
                break;
            case 3: {
                const int chosen = chooseProject(console, projects, messages::DELETE_PROMPT);
                if (chosen != CANCEL) {
                    deleteProjectShown(screen, context, projects[static_cast<std::size_t>(chosen)]);
                }
                break;
            }
            case 4:
                if (auto location = askHttpdConfLocation(screen, context, &httpdConfPath)) {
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
