#include "app/command_line.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "app/actions.h"
#include "app/json_output.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "projects/project_lookup.h"
#include "projects/projects.h"
#include "switching/history.h"
#include "switching/service_choice.h"
#include "switching/status.h"
#include "text/text.h"

namespace docroot {

namespace {

// What a command works with: where it shows its results and errors, and the rest.
struct Command {
    Screen& screen;
    const Context& context;

    SecondLook secondLook() const { return secondLookIn(screen.err, context); }
};

LoadedProjects projectsOf(const Command& command) {
    return readSettled(
        command.secondLook(), [&command] { return loadProjects(command.context.data); },
        [](const LoadedProjects& read) { return !read.read; });
}

StoredLocation locationOf(const Command& command) {
    return readSettled(
        command.secondLook(), [&command] { return loadLocation(command.context.data); },
        [](const StoredLocation& read) { return !read.read; });
}

bool isUsable(const Command& command, const std::string& path) {
    return readSettled(
               command.secondLook(), [&path] { return checkHttpdConf(path); },
               [](const LocationCheckOutcome& check) { return check.result == LocationCheck::Unreadable; })
               .result == LocationCheck::Valid;
}

// The project `typed` names; nothing, with the candidates shown, when it
// names none or more than one.
std::optional<Project> pickProject(const Command& command, const ProjectList& projects, const std::string& typed) {
    const auto found = findByName(projects, typed);
    if (isOneProject(projects, found)) {
        return projects[found.front()];
    }
    ReportEntry entry;
    entry.subject = typed;
    if (found.empty()) {
        entry.told = Told::UnknownProject;
        if (projects.empty()) {
            entry.lines.emplace_back(withoutBlankLines(messages::NO_PROJECTS));
        } else {
            entry.lines.emplace_back(messages::PROJECTS_ARE);
            for (const auto& project : projects) {
                entry.lines.push_back(projectLine("  ", project));
                entry.lines.back().pop_back();
            }
        }
    } else {
        entry.told = Told::AmbiguousProject;
        for (const auto index : found) {
            entry.lines.push_back(projectLine("  ", projects[index]));
            entry.lines.back().pop_back();
        }
    }
    show(command.screen, Report().add(std::move(entry)));
    return std::nullopt;
}

// The project `typed` names, from a fresh load of the project file; nothing,
// with `status` set, when the file cannot be read or the name picks no one.
std::optional<Project> namedProject(const Command& command, const std::string& typed, int& status) {
    const LoadedProjects loaded = projectsOf(command);
    if (!loaded.read) {
        status = show(command.screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
        return std::nullopt;
    }
    std::optional<Project> project = pickProject(command, loaded.projects, typed);
    if (!project) {
        status = EXIT_USAGE;
    }
    return project;
}

int listProjects(const Command& command, bool json) {
    const LoadedProjects loaded = projectsOf(command);
    if (!loaded.read) {
        return show(command.screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
    }
    const std::optional<std::string> live = liveRoot(command.context.data, command.secondLook());
    if (json) {
        say(command.screen.out, projectsJson(loaded.projects, live));
        return EXIT_DONE;
    }
    for (const auto& project : loaded.projects) {
        say(command.screen.out, projectLine(live && samePath(project.src, *live) ? "* " : "  ", project));
    }
    return EXIT_DONE;
}

int showStatus(const Command& command, bool json) {
    const Context& context = command.context;
    const Status status = gatherStatus(context.data, context.manager, context.server, command.secondLook());
    Report report = reportOf(status);
    // The document holds what the text's result lines say; the errors stay
    // as they are, on standard error.
    if (json && status.projects.read && status.location.read) {
        std::erase_if(report.entries, [](const ReportEntry& entry) { return entry.told == Told::Result; });
        report.entries.insert(report.entries.begin(), ReportEntry{Told::Result, statusJson(status), {}, {}, {}});
    }
    return show(command.screen, report);
}

int switchTo(const Command& command, const std::string& typed, bool dryRun) {
    int status = EXIT_DONE;
    const std::optional<Project> project = namedProject(command, typed, status);
    if (!project) {
        return status;
    }
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return show(command.screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    if (!isUsable(command, stored.path)) {
        return show(command.screen, Report().add(Told::LocationUnusable, stored.path));
    }
    const Context& context = command.context;
    const FoundService service = findService(context.manager, context.server, stored.path);
    // Never a question here: the user stores the other one first.
    if (runsOtherConf(service, stored.path)) {
        return show(command.screen, otherConfReport(service, stored.path, true));
    }
    if (dryRun) {
        return dryRunShown(command.screen, context, stored.path, *project);
    }
    return switchProjectShown(command.screen, context, stored.path, *project, service);
}

int restart(const Command& command) {
    const StoredLocation stored = locationOf(command);
    const std::string storedPath = stored.read ? stored.path : std::string();
    const Context& context = command.context;
    return restartServiceShown(command.screen, context, findService(context.manager, context.server, storedPath),
                               storedPath);
}

bool isOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

int add(const Command& command, const std::string& name, const std::string& src) {
    // A line break would split the entry in the project file.
    if (!isOneLine(name) || !isOneLine(src)) {
        return show(command.screen, Report().add(Told::NotOneLine));
    }
    return addProjectShown(command.screen, command.context, trim(name), std::string(typedPath(src)));
}

int remove(const Command& command, const std::string& typed) {
    int status = EXIT_DONE;
    const std::optional<Project> project = namedProject(command, typed, status);
    if (!project) {
        return status;
    }
    return deleteProjectShown(command.screen, command.context, *project);
}

int showLocation(const Command& command) {
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return show(command.screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    Report report;
    report.add(Told::Result, stored.path + "\n");
    if (!isUsable(command, stored.path)) {
        report.add(Told::LocationUnusable, stored.path);
    }
    return show(command.screen, report);
}

int storeNewLocation(const Command& command, const std::string& typed) {
    const std::string location(typedPath(typed));
    const Report unusable = reportOf(checkHttpdConf(location), Told::LocationNotValid);
    if (!unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    return storeLocationShown(command.screen, command.context, location);
}

int showCurrent(const Command& command) {
    const LoadedProjects loaded = projectsOf(command);
    if (!loaded.read) {
        return show(command.screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
    }
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return show(command.screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    if (!isUsable(command, stored.path)) {
        return show(command.screen, Report().add(Told::LocationUnusable, stored.path));
    }
    const ConfiguredRoot configured = readMainDocumentRoot(stored.path);
    if (!configured.read) {
        return show(command.screen, fileErrorReport(Told::ReadConfigFailed, configured.error));
    }
    const Project* project = configured.root ? findByFolder(loaded.projects, *configured.root) : nullptr;
    if (project == nullptr) {
        return show(command.screen,
                    Report().add(Told::NoCurrentProject,
                                 configured.root.value_or(std::string(messages::STATUS_NO_DOCUMENT_ROOT))));
    }
    return show(command.screen, Report().add(Told::Result, project->name + "\n"));
}

int undoLast(const Command& command) {
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return show(command.screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    if (!isUsable(command, stored.path)) {
        return show(command.screen, Report().add(Told::LocationUnusable, stored.path));
    }
    const Context& context = command.context;
    return undoShown(command.screen, context, stored.path, findService(context.manager, context.server, stored.path));
}

// A command as the arguments name it: its operands in order, and its options.
struct CommandSpec {
    std::string_view name;
    std::size_t required = 0;  // operands that must be given
    std::size_t optional = 0;  // operands that may follow them
    std::string_view options = {};  // those it takes, each between spaces
};

constexpr CommandSpec COMMANDS[] = {
    {"list", 0, 0, " --json "},
    {"status", 0, 0, " --json "},
    {"current"},
    {"switch", 1, 0, " --dry-run -n "},
    {"restart"},
    {"history", 0, 0, " --json "},
    {"undo"},
    {"add", 2},
    {"delete", 1},
    {"location", 0, 1},
    {"--help"},
    {"-h"},
    {"--version"},
};

struct ParsedCommand {
    std::string_view name;
    std::vector<std::string> operands;
    std::vector<std::string> options;

    bool has(std::string_view option) const {
        return std::find(options.begin(), options.end(), option) != options.end();
    }
};

bool looksLikeOption(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

// The command the arguments name; nothing, with the usage error shown, when
// they name none. Options may come anywhere after the command; "--" ends them.
std::optional<ParsedCommand> parseCommand(const Command& command, const std::vector<std::string>& args) {
    Report usage;
    const std::string word = args.empty() ? std::string() : args.front();
    const auto spec = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                   [&word](const CommandSpec& known) { return known.name == word; });
    if (spec == std::end(COMMANDS)) {
        show(command.screen,
             usage.add(looksLikeOption(word) ? Told::UnknownOption : Told::UnknownCommand, word).add(Told::Usage));
        return std::nullopt;
    }
    ParsedCommand parsed{spec->name, {}, {}};
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && looksLikeOption(arg)) {
            if (spec->options.find(" " + arg + " ") == std::string_view::npos) {
                show(command.screen, usage.add(Told::UnknownOption, arg).add(Told::Usage));
                return std::nullopt;
            }
            parsed.options.push_back(arg);
        } else if (parsed.operands.size() == spec->required + spec->optional) {
            show(command.screen, usage.add(Told::UnexpectedArgument, arg).add(Told::Usage));
            return std::nullopt;
        } else {
            parsed.operands.push_back(arg);
        }
    }
    if (parsed.operands.size() < spec->required) {
        show(command.screen, usage.add(Told::MissingArgument, args.back()).add(Told::Usage));
        return std::nullopt;
    }
    return parsed;
}

int runCommand(const Command& command, const std::vector<std::string>& args) {
    const std::optional<ParsedCommand> parsed = parseCommand(command, args);
    if (!parsed) {
        return EXIT_USAGE;
    }
    const std::string_view name = parsed->name;
    const std::vector<std::string>& operands = parsed->operands;
    const bool json = parsed->has("--json");
    Console& out = command.screen.out;
    if (name == "--help" || name == "-h") {
        say(out, messages::USAGE);
        say(out, messages::HELP);
        return EXIT_DONE;
    }
    if (name == "--version") {
        say(out, std::string(messages::VERSION).append(DOCROOT_VERSION).append("\n"));
        return EXIT_DONE;
    }
    // A change that a killed process left half done is mended first.
    repairShown(command.screen, command.context);
    if (name == "list") {
        return listProjects(command, json);
    }
    if (name == "status") {
        return showStatus(command, json);
    }
    if (name == "current") {
        return showCurrent(command);
    }
    if (name == "switch") {
        return switchTo(command, operands[0], parsed->has("--dry-run") || parsed->has("-n"));
    }
    if (name == "restart") {
        return restart(command);
    }
    if (name == "history") {
        const std::vector<HistoryEntry> history = loadHistory(command.context.data);
        return show(command.screen, json ? Report().add(Told::Result, historyJson(history)) : historyReport(history));
    }
    if (name == "undo") {
        return undoLast(command);
    }
    if (name == "add") {
        return add(command, operands[0], operands[1]);
    }
    if (name == "delete") {
        return remove(command, operands[0]);
    }
    return operands.empty() ? showLocation(command) : storeNewLocation(command, operands[0]);
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const Context& context) {
    Console outConsole{LineReader{}, out};
    Console errConsole{LineReader{}, err};
    Screen screen{outConsole, errConsole, false};
    const int status = runCommand(Command{screen, context}, args);
    // A change held an interrupt back until its outcome was told.
    const int interrupted = endIfInterrupted(screen);
    return interrupted != EXIT_DONE ? interrupted : status;
}

}  // namespace docroot
