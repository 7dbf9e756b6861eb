#include "app/menu.h"

#include <optional>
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

void startUp(Screen& screen, const Context& context) {
    say(screen.out, messages::BANNER);
    if (!context.data.found()) {
        show(screen, noDataFolderReport(context.data));
    }
    // A change that a killed process left half done is mended first.
    repairShown(screen, context);
}

// Shows a failed read of a data file at the top of the menu's turn, but for
// a held file that the turn before ended by telling: it is not told twice
// in a row.
void showFailedRead(Screen& screen, const Report& failed, std::optional<Told> justTold) {
    if (!justTold || heldFileOf(failed) != justTold) {
        show(screen, failed);
    }
}

// The stored location of httpd.conf. Nothing where another program holds the
// location file, which is told: the menus go on without it, and look again
// when they need it.
std::optional<std::string> storedLocation(Screen& screen, const Context& context,
                                          std::optional<Told> justTold = std::nullopt) {
    StoredLocation stored = loadLocationSettled(context.data, secondLookIn(screen.err, context));
    if (!stored.read) {
        showFailedRead(screen, fileErrorReport(Told::LocationFileFailed, stored.error), justTold);
        return std::nullopt;
    }
    return std::move(stored.path);
}

// What the menus keep from one cycle to the next.
struct MenuState {
    std::optional<std::string> httpdConfPath;  // unknown while the location file is held
    ProjectList projects;
};

// The top of a cycle: the location where it is not known yet, and the list
// read afresh.
void beginCycle(Screen& screen, const Context& context, MenuState& state) {
    const std::optional<Told> justTold = screen.heldTold;
    if (!state.httpdConfPath) {
        state.httpdConfPath = storedLocation(screen, context, justTold);
        // Where the new location could not be stored, the menu comes
        // anyway; a switch asks again.
        if (state.httpdConfPath) {
            ensureUsableLocation(screen, context, *state.httpdConfPath);
        }
    }
    // The change an option made has been told; an interrupt held back
    // during it ends the tool here, before the next question.
    endIfInterrupted(screen);
    // The list read before is handed back where the file cannot be
    // opened: it stays in use while another program holds the file.
    LoadedProjects loaded =
        loadProjectsSettled(context.data, secondLookIn(screen.out, context), std::move(state.projects));
    state.projects = std::move(loaded.projects);
    if (!loaded.read) {
        showFailedRead(screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error), justTold);
    }
    // Only what an option tells keeps a held file from being told again.
    screen.heldTold.reset();
}

void runOption(int choice, Screen& screen, const Context& context, MenuState& state) {
    Console& console = screen.out;
    switch (choice) {
        case 1: {
            const int chosen = chooseProject(console, state.projects, messages::SWITCH_PROMPT);
            if (chosen != CANCEL && !state.httpdConfPath) {
                state.httpdConfPath = storedLocation(screen, context);
            }
            if (chosen != CANCEL && state.httpdConfPath) {
                runSwitch(screen, context, *state.httpdConfPath, state.projects[static_cast<std::size_t>(chosen)]);
            }
            break;
        }
        case 2:
            createProject(screen, context);
            break;
        case 3: {
            const int chosen = chooseProject(console, state.projects, messages::DELETE_PROMPT);
            if (chosen != CANCEL) {
                deleteProjectShown(screen, context, state.projects[static_cast<std::size_t>(chosen)]);
            }
            break;
        }
        case 4: {
            const std::string* current = state.httpdConfPath ? &*state.httpdConfPath : nullptr;
            if (auto location = askHttpdConfLocation(screen, context, current)) {
                state.httpdConfPath = std::move(*location);
            }
            break;
        }
        case 5:
            endProcess(console, EXIT_DONE);
        default:
            say(console, messages::INVALID_CHOICE);
            break;
    }
}

}  // namespace

void runMainMenu(Console& console, const Context& context) {
    Screen screen{console, console, true};
    startUp(screen, context);
    MenuState state;
    std::string typed;
    for (;;) {
        beginCycle(screen, context, state);
        say(console, messages::MENU);
        if (!askLine(console, typed)) {
            endProcess(console, EXIT_DONE);
        }
        runOption(parseChoice(typed).value_or(0), screen, context, state);
    }
}

}  // namespace docroot
