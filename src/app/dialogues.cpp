#include "app/dialogues.h"

#include <utility>

#include "app/actions.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "projects/project_lookup.h"
#include "switching/service_choice.h"
#include "text/text.h"

namespace docroot {

namespace {

// A check of a configuration that another instance may be replacing.
LocationCheckOutcome checkSettled(Screen& screen, const Context& context, const std::string& path) {
    return checkHttpdConfSettled(path, context.server, secondLookIn(screen.err, context));
}

// Asks with `prompt` until `accepted` takes the answer, and returns what it
// makes of it. End of input ends the tool, with nothing changed.
template <typename Accepted>
std::string askUntil(Screen& screen, std::string_view prompt, Accepted&& accepted) {
    std::string typed;
    for (;;) {
        say(screen.out, prompt);
        if (!askLine(screen.out, typed)) {
            endProcess(screen.out, EXIT_DONE);
        }
        if (std::optional<std::string> answer = accepted(typed)) {
            return std::move(*answer);
        }
    }
}

// Asks a yes-or-no question until it is answered.
bool askYesOrNo(Screen& screen, std::string_view question) {
    const std::string answer = askUntil(screen, question, [](const std::string& typed) -> std::optional<std::string> {
        const std::string word = trim(typed);
        if (equalsNoCase(word, "y") || equalsNoCase(word, "yes")) {
            return "y";
        }
        if (equalsNoCase(word, "n") || equalsNoCase(word, "no")) {
            return "n";
        }
        return std::nullopt;
    });
    return answer == "y";
}

// True for an empty line; false for 0, and at the end of input, which the
// menu then meets.
bool askTryAgain(Screen& screen) {
    std::string typed;
    for (;;) {
        say(screen.out, messages::TRY_AGAIN_PROMPT);
        if (!askLine(screen.out, typed)) {
            return false;
        }
        const std::string word = trim(typed);
        if (word.empty() || word == "0") {
            return word.empty();
        }
    }
}

// Runs `change`, a change under the lock that returns its report, and shows
// the report; where it met a data file that another program holds, offers to
// run it again, with the same answers, until it does not or the user goes
// back to the menu. The status of the last report.
template <typename Change>
int shownUntilNotHeld(Screen& screen, Change&& change) {
    for (;;) {
        const Report report = change();
        const int status = show(screen, report);
        if (!heldFileOf(report)) {
            return status;
        }
        // An interrupt held back meanwhile ends the tool before the question.
        endIfInterrupted(screen);
        if (!askTryAgain(screen)) {
            return status;
        }
    }
}

// Whether the project file still holds `project` as the list showed it;
// where it does not, or cannot be read, says so.
bool stillListed(Screen& screen, const Context& context, const Project& project) {
    const LoadedProjects loaded = loadProjectsSettled(context.data, secondLookIn(screen.err, context));
    if (!loaded.read) {
        show(screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
        return false;
    }
    if (findEntry(loaded.projects, project) == nullptr) {
        show(screen, Report().add(Told::ProjectGone));
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> askHttpdConfLocation(Screen& screen, const Context& context, const std::string* current) {
    std::string typed;
    std::string location;
    for (;;) {
        say(screen.out, messages::LOCATION_PROMPT);
        if (!askLine(screen.out, typed)) {
            endProcess(screen.out, EXIT_FATAL);
        }
        location = typedPath(typed);
        // The way back to the menu, where there is one to go back to.
        if (location.empty() && current != nullptr &&
            checkSettled(screen, context, *current).result == LocationCheck::Valid) {
            return std::nullopt;
        }
        const Report unusable = reportOf(checkSettled(screen, context, location), Told::LocationNotValid);
        if (unusable.entries.empty()) {
            break;
        }
        show(screen, unusable);
    }
    if (shownUntilNotHeld(screen, [&] { return storeLocationLocked(screen, context, location); }) != EXIT_DONE) {
        return std::nullopt;
    }
    return location;
}

bool ensureUsableLocation(Screen& screen, const Context& context, std::string& httpdConfPath) {
    const Report unusable = reportOf(checkSettled(screen, context, httpdConfPath), Told::LocationNotFound);
    if (unusable.entries.empty()) {
        return true;
    }
    // The service's own registration may say where it is.
    const FoundService service = findService(context.manager, context.server, {});
    const std::string& runs = service.server.configFile;
    if (!runs.empty() && checkSettled(screen, context, runs).result == LocationCheck::Valid) {
        if (storeFoundLocationShown(screen, context, service) != EXIT_DONE) {
            return false;
        }
        httpdConfPath = runs;
        return true;
    }
    show(screen, unusable);
    // The file is there and will do once the other program lets go of it.
    if (unusable.entries.front().told == Told::LocationHeld) {
        return false;
    }
    std::optional<std::string> location = askHttpdConfLocation(screen, context);
    if (!location) {
        return false;
    }
    httpdConfPath = std::move(*location);
    return true;
}

void createProject(Screen& screen, const Context& context) {
    const std::string name = askUntil(screen, messages::NAME_PROMPT, [](const std::string& typed) {
        return isBlank(typed) ? std::nullopt : std::optional<std::string>(trim(typed));
    });
    const std::string src = askUntil(screen, messages::DIRECTORY_PROMPT, [](const std::string& typed) {
        const std::string_view path = typedPath(typed);
        // No path the tool takes holds a double quote (os::forbiddenPathCharacter);
        // one left in a pasted Windows path would end up in httpd.conf.
        return path.empty() || path.find('"') != std::string_view::npos ? std::nullopt
                                                                        : std::optional<std::string>(path);
    });
    shownUntilNotHeld(screen, [&] { return addProjectLocked(screen, context, name, src); });
}

void runSwitch(Screen& screen, const Context& context, std::string& httpdConfPath, const Project& project) {
    if (!ensureUsableLocation(screen, context, httpdConfPath)) {
        return;
    }
    const FoundService service = findService(context.manager, context.server, httpdConfPath);
    bool storeOther = false;
    if (runsOtherConf(service, httpdConfPath)) {
        show(screen, otherConfReport(service, httpdConfPath, false));
        storeOther = askYesOrNo(screen, messages::SWITCH_OTHER_PROMPT);
    }
    // The list is the one the menu read; another window may have deleted or
    // changed the project since. After the last question, before any change.
    if (!stillListed(screen, context, project)) {
        return;
    }
    if (storeOther) {
        if (storeLocationShown(screen, context, service.server.configFile) != EXIT_DONE) {
            return;
        }
        httpdConfPath = service.server.configFile;
    }
    switchProjectShown(screen, context, httpdConfPath, project, service);
}

}  // namespace docroot
