#include "app/command_line.h"

#include <optional>
#include <string_view>

#include "app/console.h"
#include "app/messages.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "projects/project_lookup.h"
#include "projects/projects.h"
#include "switching/status.h"
#include "switching/switch.h"
#include "text/text.h"

namespace docroot {

namespace {

struct Streams {
    Console out;
    Console err;
};

// A message of the menus as a line of its own, without the blank lines that
// frame it there.
std::string asLine(std::string_view message) {
    while (!message.empty() && message.front() == '\n') {
        message.remove_prefix(1);
    }
    while (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    return std::string(message).append("\n");
}

void result(Streams& streams, std::string_view text) { say(streams.out, text); }

// What went to standard output before goes out first, so that a terminal
// shows the two in the order they were said.
void error(Streams& streams, std::string_view text) {
    std::fflush(streams.out.output);
    say(streams.err, text);
}

// A numbered error, worded as the menus' fatal ones, and why the file failed.
int fileError(Streams& streams, std::string_view message, const os::FileError& why = {}) {
    error(streams, std::string(messages::FATAL).append(message).append("\n"));
    sayFileError(streams.err, why);
    return EXIT_FATAL;
}

// Runs `operation` under the data folder's writer lock; false when another
// instance kept it (it has said so on standard error).
template <typename Operation>
bool writeLocked(Streams& streams, const RetryClock& clock, Operation&& operation) {
    std::fflush(streams.out.output);
    return whileWriterLocked(streams.err, clock, operation);
}

int unusableLocation(Streams& streams, const std::string& path) {
    error(streams, std::string(messages::LOCATION_UNUSABLE).append(path).append("\n").append(messages::LOCATION_HINT));
    return EXIT_FATAL;
}

std::string projectLine(std::string_view mark, const Project& project) {
    return std::string(mark).append(project.name).append("\t").append(project.src).append("\n");
}

// The main DocumentRoot of the stored httpd.conf, when there is a usable one.
std::optional<std::string> liveRoot() {
    const StoredLocation stored = loadLocation();
    if (!stored.read || !isValidHttpdConf(stored.path)) {
        return std::nullopt;
    }
    return readDocumentRoots(stored.path).main;
}

// The project `typed` names; nullptr, with the candidates shown, when it
// names none or more than one.
const Project* pickProject(Streams& streams, const ProjectList& projects, const std::string& typed) {
    const auto found = findByName(projects, typed);
    if (isOneProject(projects, found)) {
        return &projects[found.front()];
    }
    std::string text;
    if (found.empty()) {
        text.append(messages::UNKNOWN_PROJECT).append(typed).append("\n");
        if (projects.empty()) {
            text.append(asLine(messages::NO_PROJECTS));
        } else {
            text.append(messages::PROJECTS_ARE);
            for (const auto& project : projects) {
                text.append(projectLine("  ", project));
            }
        }
    } else {
        text.append(messages::AMBIGUOUS_PROJECT).append(typed).append("\n");
        for (const auto index : found) {
            text.append(projectLine("  ", projects[index]));
        }
    }
    error(streams, text);
    return nullptr;
}

// A folder the configuration points at, named by its project where it is one.
std::string describeRoot(const std::optional<std::string>& root, const ProjectList& projects) {
    if (!root) {
        return std::string(messages::STATUS_NO_DOCUMENT_ROOT);
    }
    const Project* project = findByFolder(projects, *root);
    return project == nullptr ? *root : project->name + " (" + *root + ")";
}

std::string_view stateName(os::ServiceState state) {
    switch (state) {
        case os::ServiceState::Running:
            return messages::SERVICE_RUNNING;
        case os::ServiceState::Starting:
            return messages::SERVICE_STARTING;
        case os::ServiceState::Stopped:
            return messages::SERVICE_STOPPED;
        case os::ServiceState::Unknown:
        case os::ServiceState::NoSuchService:
        case os::ServiceState::CannotOpen:
            break;
    }
    return messages::SERVICE_UNKNOWN;
}

int listProjects(Streams& streams) {
    const LoadedProjects loaded = loadProjects();
    if (!loaded.read) {
        return fileError(streams, messages::ERROR_LOAD_PROJECTS, loaded.error);
    }
    const std::optional<std::string> live = liveRoot();
    for (const auto& project : loaded.projects) {
        result(streams, projectLine(live && samePath(project.src, *live) ? "* " : "  ", project));
    }
    return EXIT_DONE;
}

int showStatus(Streams& streams, os::ServiceManager& manager) {
    const LoadedProjects loaded = loadProjects();
    if (!loaded.read) {
        return fileError(streams, messages::ERROR_LOAD_PROJECTS, loaded.error);
    }
    const StoredLocation stored = loadLocation();
    if (!stored.read) {
        return fileError(streams, messages::ERROR_LOCATION_FILE, stored.error);
    }
    result(streams, std::string(messages::STATUS_CONF).append(stored.path).append("\n"));
    int status = EXIT_DONE;
    if (!isValidHttpdConf(stored.path)) {
        status = unusableLocation(streams, stored.path);
    } else if (const DocumentRoots roots = readDocumentRoots(stored.path); !roots.read) {
        status = fileError(streams, messages::ERROR_READ_CONF, roots.error);
    } else {
        result(
            streams,
            std::string(messages::STATUS_DOCUMENT_ROOT).append(describeRoot(roots.main, loaded.projects)).append("\n"));
        for (const auto& host : localhostHostRoots(stored.path)) {
            result(streams, std::string(messages::STATUS_VIRTUAL_HOST)
                                .append(host.file)
                                .append(": ")
                                .append(describeRoot(host.root, loaded.projects))
                                .append("\n"));
        }
    }
    const ServiceStatus service = serviceState(manager);
    result(streams, std::string(messages::STATUS_SERVICE)
                        .append(service.name)
                        .append(": ")
                        .append(stateName(service.state))
                        .append("\n"));
    return status;
}

int restartStatus(Streams& streams, const RestartOutcome& restart) {
    if (!restart.connected) {
        error(streams, asLine(messages::NO_SERVICE_MANAGER));
    }
    switch (restart.result) {
        case RestartResult::Started:
            result(streams, asLine(messages::STARTED));
            return EXIT_DONE;
        case RestartResult::CannotOpen:
            error(streams, std::string(messages::FATAL).append(messages::ERROR_OPEN_SERVICE).append("\n"));
            break;
        case RestartResult::NotStarted:
            error(streams, asLine(messages::NOT_STARTED));
            break;
        case RestartResult::StoppedAgain:
            error(streams, asLine(messages::STOPPED_AGAIN));
            break;
        case RestartResult::Interrupted:
            result(streams, messages::START_NOT_AWAITED);
            return EXIT_DONE;
    }
    return EXIT_NOT_RESTARTED;
}

// The project `typed` names, from a fresh load of the project file; none,
// with `status` set, when the file cannot be read or the name picks no one.
std::optional<Project> namedProject(Streams& streams, const std::string& typed, int& status) {
    const LoadedProjects loaded = loadProjects();
    if (!loaded.read) {
        status = fileError(streams, messages::ERROR_LOAD_PROJECTS, loaded.error);
        return std::nullopt;
    }
    const Project* project = pickProject(streams, loaded.projects, typed);
    if (project == nullptr) {
        status = EXIT_USAGE;
        return std::nullopt;
    }
    return *project;
}

int switchTo(Streams& streams, const std::string& typed, os::ServiceManager& manager, const RetryClock& clock) {
    int status = EXIT_DONE;
    const std::optional<Project> project = namedProject(streams, typed, status);
    if (!project) {
        return status;
    }
    const StoredLocation stored = loadLocation();
    if (!stored.read) {
        return fileError(streams, messages::ERROR_LOCATION_FILE, stored.error);
    }
    if (!isValidHttpdConf(stored.path)) {
        return unusableLocation(streams, stored.path);
    }
    const auto applied = [&streams](const std::vector<std::string>& alsoChanged) {
        result(streams, asLine(messages::SWITCHED));
        for (const auto& file : alsoChanged) {
            result(streams,
                   std::string(messages::ALSO_CHANGED_BEFORE).append(file).append(messages::ALSO_CHANGED_AFTER));
        }
        result(streams, asLine(messages::RESTARTING));
        std::fflush(streams.out.output);
    };
    SwitchOutcome outcome;
    if (!writeLocked(streams, clock, [&] { outcome = switchProject(stored.path, *project, manager, clock, applied); })) {
        return EXIT_LOCKED;
    }
    switch (outcome.result) {
        case SwitchResult::Switched:
            return restartStatus(streams, outcome.restart);
        case SwitchResult::ReadFailed:
            return fileError(streams, messages::ERROR_READ_CONF, outcome.error);
        case SwitchResult::WriteFailed:
            return fileError(streams, messages::ERROR_CONF_TEMP, outcome.error);
        case SwitchResult::Refused:
            break;
    }
    std::string answer = asLine(messages::REJECTED);
    for (const auto& line : outcome.serverLines) {
        answer.append(line).push_back('\n');
    }
    error(streams, answer);
    return EXIT_REFUSED;
}

bool isOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

int add(Streams& streams, const std::string& name, const std::string& src, const RetryClock& clock) {
    // A line break would split the entry in the project file.
    if (!isOneLine(name) || !isOneLine(src)) {
        error(streams, messages::ONE_LINE_ONLY);
        return EXIT_USAGE;
    }
    ProjectFileOutcome added;
    if (!writeLocked(streams, clock, [&] { added = addProject(trim(name), std::string(typedPath(src))); })) {
        return EXIT_LOCKED;
    }
    if (!added.done) {
        return fileError(streams, messages::ERROR_ADD_PROJECT, added.error);
    }
    result(streams, asLine(messages::PROJECT_ADDED));
    return EXIT_DONE;
}

int remove(Streams& streams, const std::string& typed, const RetryClock& clock) {
    int status = EXIT_DONE;
    const std::optional<Project> project = namedProject(streams, typed, status);
    if (!project) {
        return status;
    }
    ProjectFileOutcome deleted;
    if (!writeLocked(streams, clock, [&] { deleted = deleteProject(*project); })) {
        return EXIT_LOCKED;
    }
    if (!deleted.done) {
        return fileError(streams, messages::ERROR_DELETE_PROJECT, deleted.error);
    }
    result(streams, asLine(messages::PROJECT_DELETED));
    return EXIT_DONE;
}

int showLocation(Streams& streams) {
    const StoredLocation stored = loadLocation();
    if (!stored.read) {
        return fileError(streams, messages::ERROR_LOCATION_FILE, stored.error);
    }
    result(streams, stored.path + "\n");
    return isValidHttpdConf(stored.path) ? EXIT_DONE : unusableLocation(streams, stored.path);
}

int storeNewLocation(Streams& streams, const std::string& typed, const RetryClock& clock) {
    const std::string location(typedPath(typed));
    const ConfCheckOutcome check = checkHttpdConf(location);
    if (check.result != ConfCheck::Valid) {
        error(streams, asLine(messages::NOT_VALID));
        sayFileError(streams.err, check.error);
        return EXIT_FATAL;
    }
    StoreOutcome stored;
    if (!writeLocked(streams, clock, [&] { stored = storeLocation(location); })) {
        return EXIT_LOCKED;
    }
    switch (stored.result) {
        case StoreResult::Stored:
            break;
        case StoreResult::NoLocationFile:
            return fileError(streams, messages::ERROR_NO_LOCATION_FILE, stored.error);
        case StoreResult::WriteFailed:
            return fileError(streams, messages::ERROR_LOCATION_TEMP, stored.error);
    }
    result(streams, asLine(messages::LOCATION_CHANGED));
    return EXIT_DONE;
}

int runCommand(Streams& streams, const std::vector<std::string>& args, os::ServiceManager& manager,
               const RetryClock& clock) {
    const std::string command = args.empty() ? "" : args.front();
    const std::size_t count = args.size();
    if (count == 1 && (command == "--help" || command == "-h")) {
        result(streams, messages::USAGE);
        result(streams, messages::HELP);
        return EXIT_DONE;
    }
    if (count == 1 && command == "--version") {
        result(streams, std::string(messages::VERSION).append(DOCROOT_VERSION).append("\n"));
        return EXIT_DONE;
    }
    if (count == 1 && command == "list") {
        return listProjects(streams);
    }
    if (count == 1 && command == "status") {
        return showStatus(streams, manager);
    }
    if (count == 2 && command == "switch") {
        return switchTo(streams, args[1], manager, clock);
    }
    if (count == 3 && command == "add") {
        return add(streams, args[1], args[2], clock);
    }
    if (count == 2 && command == "delete") {
        return remove(streams, args[1], clock);
    }
    if (count == 1 && command == "location") {
        return showLocation(streams);
    }
    if (count == 2 && command == "location") {
        return storeNewLocation(streams, args[1], clock);
    }
    error(streams, messages::USAGE);
    return EXIT_USAGE;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, os::ServiceManager& manager,
                   const RetryClock& clock) {
    Streams streams{Console{LineReader{}, out}, Console{LineReader{}, err}};
    const int status = runCommand(streams, args, manager, clock);
    // A change held an interrupt back until its outcome was told.
    if (const int interrupted = os::heldInterrupt(); interrupted != 0) {
        error(streams, asLine(messages::INTERRUPTED));
        return interrupted;
    }
    os::releaseInterrupts();
    return status;
}

}  // namespace docroot
