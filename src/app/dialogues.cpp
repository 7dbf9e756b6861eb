#include "app/dialogues.h"

#include <utility>

#include "app/actions.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "switching/service_choice.h"
#include "text/text.h"

namespace docroot {

namespace {

// A check of a configuration that another instance may be replacing.
LocationCheckOutcome checkSettled(Screen& screen, const Context& context, const std::string& path) {
    return readSettled(
        secondLookIn(screen.err, context), [&path] { return checkHttpdConf(path); },
        [](const LocationCheckOutcome& check) { return check.result == LocationCheck::Unreadable; });
}

// Asks a yes-or-no question until it is answered; the end of input ends
// the tool, nothing having changed.
bool askYesOrNo(Screen& screen, std::string_view question) {
    std::string typed;
    for (;;) {
        say(screen.out, question);
        if (!askLine(screen.out, typed)) {
            endProcess(screen.out, EXIT_DONE);
        }
        const std::string answer = trim(typed);
        if (equalsNoCase(answer, "y") || equalsNoCase(answer, "yes")) {
            return true;
        }
        if (equalsNoCase(answer, "n") || equalsNoCase(answer, "no")) {
            return false;
        }
    }
}

}  // namespace

std::optional<std::string> askHttpdConfLocation(Screen& screen, const Context& context) {
    std::string typed;
    std::string location;
    for (;;) {
        say(screen.out, messages::LOCATION_PROMPT);
        if (!askLine(screen.out, typed)) {
            endProcess(screen.out, EXIT_FATAL);
        }
        location = typedPath(typed);
        const Report unusable = reportOf(checkSettled(screen, context, location), Told::LocationNotValid);
        if (unusable.entries.empty()) {
            break;
        }
        show(screen, unusable);
    }
    if (storeLocationShown(screen, context, location) != EXIT_DONE) {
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
    std::optional<std::string> location = askHttpdConfLocation(screen, context);
    if (!location) {
        return false;
    }
    httpdConfPath = std::move(*location);
    return true;
}

void createProject(Screen& screen, const Context& context) {
    std::string typed;
    say(screen.out, messages::NAME_PROMPT);
    if (!askLine(screen.out, typed)) {
        endProcess(screen.out, EXIT_DONE);
    }
    const std::string name = trim(typed);
    say(screen.out, messages::DIRECTORY_PROMPT);
    if (!askLine(screen.out, typed)) {
        endProcess(screen.out, EXIT_DONE);
    }
    addProjectShown(screen, context, name, std::string(typedPath(typed)));
}

void runSwitch(Screen& screen, const Context& context, std::string& httpdConfPath, const Project& project) {
    if (!ensureUsableLocation(screen, context, httpdConfPath)) {
        return;
    }
    const FoundService service = findService(context.manager, context.server, httpdConfPath);
    if (runsOtherConf(service, httpdConfPath)) {
        show(screen, otherConfReport(service, httpdConfPath, false));
        if (askYesOrNo(screen, messages::SWITCH_OTHER_PROMPT)) {
            if (storeLocationShown(screen, context, service.server.configFile) != EXIT_DONE) {
                return;
            }
            httpdConfPath = service.server.configFile;
        }
    }
    switchProjectShown(screen, context, httpdConfPath, project, service);
}

}  // namespace docroot
