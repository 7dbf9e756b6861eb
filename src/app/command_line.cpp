#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

// What is wrong with the stored location `path`: empty where it is usable.
Report unusableLocation(const Command& command, const std::string& path) {
    return reportOf(readSettled(
                        command.secondLook(), [&] { return checkHttpdConf(path, command.context.server); },
                        [](const LocationCheckOutcome& check) { return check.result == LocationCheck::Unreadable; }),
                    Told::LocationUnusable, path);
}

// Reads the stored location into `path`; what is wrong with it, or with
// reading it, is the report, empty where it is usable.
Report readUsableLocation(const Command& command, std::string& path) {
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return fileErrorReport(Told::LocationFileFailed, stored.error);
    }
    path = stored.path;
    return unusableLocation(command, path);
}

// The project `typed` names; nothing, with the candidates shown, when it
// names none or more than one.
std::optional<Project> pickProject(const Command& command, const ProjectList& projects, const std::string& typed,
                                   NameMatch match) {
    const auto found = findByName(projects, typed, match);
    if (isOneProject(projects, found)) {
        return projects[found.front()];
    }
    const bool whole = match == NameMatch::Whole;
    ReportEntry entry;
    entry.subject = typed;
    if (found.empty()) {
        entry.told = whole ? Told::NoProjectNamed : Told::UnknownProject;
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
        entry.told = whole ? Told::SeveralProjectsNamed : Told::AmbiguousProject;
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
std::optional<Project> namedProject(const Command& command, const std::string& typed, NameMatch match, int& status) {
    const LoadedProjects loaded = projectsOf(command);
    if (!loaded.read) {
        status = show(command.screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
        return std::nullopt;
    }
    std::optional<Project> project = pickProject(command, loaded.projects, typed, match);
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
    // A location file the tool cannot read (UTF-16, held) is told, not taken for none.
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return show(command.screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    const std::optional<std::string> live = liveRoot(stored.path);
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
        report.entries.insert(report.entries.begin(), ReportEntry{Told::Result, statusJson(status), {}, {}, {}, {}});
    }
    return show(command.screen, report);
}

int switchTo(const Command& command, const std::string& typed, bool dryRun) {
    int status = EXIT_DONE;
    const std::optional<Project> project = namedProject(command, typed, NameMatch::WholeOrBeginning, status);
    if (!project) {
        return status;
    }
    std::string path;
    if (const Report unusable = readUsableLocation(command, path); !unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    const Context& context = command.context;
    const FoundService service = findService(context.manager, context.server, path);
    // Never a question here: the user stores the other one first.
    if (runsOtherConf(service, path)) {
        return show(command.screen, otherConfReport(service, path, true));
    }
    if (dryRun) {
        return dryRunShown(command.screen, context, path, *project);
    }
    return switchProjectShown(command.screen, context, path, *project, service);
}

int restart(const Command& command) {
    const StoredLocation stored = locationOf(command);
    const std::string storedPath = stored.read ? stored.path : std::string();
    const Context& context = command.context;
    return restartServiceShown(command.screen, context, findService(context.manager, context.server, storedPath),
                               storedPath);
}

bool isOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// A character of `text` as a message names it: a visible one in quotes,
// another by its code point ("U+0009").
std::string characterAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte > 0x20 && byte < 0x7F) {
        return std::string("'").append(1, text[at]).append("'");
    }
    // The C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
    const unsigned code = byte == 0xC2 && at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : byte;
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", code);
    return name;
}

// What keeps a new project from being added as given: empty when nothing
// does. `src` becomes the folder as stored: absolute, from the working folder.
Report refusedProject(const Command& command, const std::string& name, std::string& src) {
    Report refused;
    if (const auto at = controlCharacterAt(name); at != std::string::npos) {
        return refused.add(Told::NameControlCharacter, characterAt(name, at));
    }
    if (const auto at = os::forbiddenPathCharacter(src); at != std::string::npos) {
        ReportEntry entry;
        entry.told = Told::PathCharacter;
        entry.subject = characterAt(src, at);
        entry.lines = {"  " + src};
        // cmd.exe and PowerShell pass "C:\shop\" on as C:\shop" (the backslash escapes the quote).
        if (src.back() == '"') {
            entry.lines.emplace_back(messages::PATH_QUOTE_HINT);
        }
        return refused.add(std::move(entry));
    }
    if (!os::isAbsolutePath(src)) {
        src = os::absolutePath(src);
    }
    if (const os::Result<> folder = os::checkFolder(src); !folder.ok()) {
        ReportEntry entry;
        entry.told = Told::NoFolder;
        entry.subject = src;
        entry.error = {src, folder.error};
        return refused.add(std::move(entry));
    }
    const LoadedProjects loaded = projectsOf(command);
    if (!loaded.read) {
        return fileErrorReport(Told::AddFailed, loaded.error);
    }
    for (const auto& project : loaded.projects) {
        if (sameName(project.name, name)) {
            return refused.add(Told::NameInUse, projectNamed(project));
        }
    }
    return refused;
}

int add(const Command& command, const std::string& typedName, const std::string& typedSrc) {
    // A line break would split the entry in the project file.
    if (!isOneLine(typedName) || !isOneLine(typedSrc)) {
        return show(command.screen, Report().add(Told::NotOneLine));
    }
    const std::string name = trim(typedName);
    std::string src(typedPath(typedSrc));
    const Report refused = refusedProject(command, name, src);
    if (!refused.entries.empty()) {
        return show(command.screen, refused);
    }
    return addProjectShown(command.screen, command.context, name, src);
}

int remove(const Command& command, const std::string& typed) {
    int status = EXIT_DONE;
    // Never by a beginning: one letter too few must not delete another project.
    const std::optional<Project> project = namedProject(command, typed, NameMatch::Whole, status);
    if (!project) {
        return status;
    }
    return deleteProjectShown(command.screen, command.context, *project, Told::ProjectDeletedNamed);
}

int showLocation(const Command& command) {
    const StoredLocation stored = locationOf(command);
    if (!stored.read) {
        return show(command.screen, fileErrorReport(Told::LocationFileFailed, stored.error));
    }
    Report report;
    report.add(Told::Result, stored.path + "\n");
    return show(command.screen, report.append(unusableLocation(command, stored.path)));
}

int storeNewLocation(const Command& command, const std::string& typed) {
    const std::string location(typedPath(typed));
    const Report unusable = reportOf(checkHttpdConf(location, command.context.server), Told::LocationNotValid, location);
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
    std::string path;
    if (const Report unusable = readUsableLocation(command, path); !unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    const ConfiguredRoot configured = readMainDocumentRoot(path);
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
    std::string path;
    if (const Report unusable = readUsableLocation(command, path); !unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    const Context& context = command.context;
    return undoShown(command.screen, context, path, findService(context.manager, context.server, path));
}

// A command as the arguments name it: its operands in order, and its options.
struct CommandSyntax {
    std::string_view name;
    std::size_t required = 0;                    // operands that must be given
    std::size_t optional = 0;                    // operands that may follow them
    std::array<std::string_view, 2> operands{};  // what each is, as the usage line names it
    std::string_view options = {};               // those it takes, each between spaces
};

constexpr CommandSyntax COMMANDS[] = {
    {"list", 0, 0, {}, " --json "},
    {"status", 0, 0, {}, " --json "},
    {"current"},
    {"switch", 1, 0, {"NAME"}, " --dry-run -n "},
    {"restart"},
    {"history", 0, 0, {}, " --json "},
    {"undo"},
    {"add", 2, 0, {"NAME", "PATH"}},
    {"delete", 1, 0, {"NAME"}},
    {"location", 0, 1, {"PATH"}},
    {"--help"},
    {"-h"},
    {"--version"},
};

constexpr std::string_view DATA_OPTION = "--data";

// True when an operand says nothing: blank, or a path of only a pair of quotes.
bool isBlankOperand(std::string_view kind, std::string_view operand) {
    return isBlank(operand) || (kind == "PATH" && typedPath(operand).empty());
}

// The usage error of a --data that takeDataOption left: one without a
// folder, or a second one. Empty where there is none.
Report refusedDataOption(const std::vector<std::string>& args) {
    const auto option = std::find(args.begin(), args.end(), DATA_OPTION);
    if (option == args.end()) {
        return {};
    }
    if (option + 1 == args.end()) {
        return Report().add(Told::MissingArgument, std::string(DATA_OPTION));
    }
    if (isBlankOperand("PATH", *(option + 1))) {
        return Report().add(Told::BlankArgument, "DIR for \"" + std::string(DATA_OPTION) + "\"");
    }
    return Report().add(Told::UnexpectedArgument, std::string(DATA_OPTION));
}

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
    const std::string word = args.empty() ? std::string() : args.front();
    const auto syntax = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                     [&word](const CommandSyntax& known) { return known.name == word; });
    Report usage = refusedDataOption(args);
    if (usage.entries.empty() && syntax == std::end(COMMANDS)) {
        usage.add(looksLikeOption(word) ? Told::UnknownOption : Told::UnknownCommand, word);
    }
    ParsedCommand parsed{{}, {}, {}};
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size() && usage.entries.empty(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && looksLikeOption(arg)) {
            if (syntax->options.find(" " + arg + " ") == std::string_view::npos) {
                usage.add(Told::UnknownOption, arg);
            }
            parsed.options.push_back(arg);
        } else if (parsed.operands.size() == syntax->required + syntax->optional) {
            usage.add(Told::UnexpectedArgument, arg);
        } else if (isBlankOperand(syntax->operands[parsed.operands.size()], arg)) {
            // An empty NAME would begin every name; an empty PATH is the working folder.
            usage.add(Told::BlankArgument,
                      std::string(syntax->operands[parsed.operands.size()]) + " for \"" + word + "\"");
        } else {
            parsed.operands.push_back(arg);
        }
    }
    if (usage.entries.empty() && parsed.operands.size() < syntax->required) {
        usage.add(Told::MissingArgument, args.back());
    }
    if (usage.entries.empty()) {
        parsed.name = syntax->name;
        return parsed;
    }
    show(command.screen, usage.add(Told::Usage));
    return std::nullopt;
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
    if (!command.context.data.found()) {
        return show(command.screen, noDataFolderReport(command.context.data));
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

std::optional<std::string> takeDataOption(std::vector<std::string>& args) {
    for (auto option = args.begin(); option != args.end(); ++option) {
        if (*option == DATA_OPTION && option + 1 != args.end() && !isBlankOperand("PATH", *(option + 1))) {
            std::string folder(typedPath(*(option + 1)));
            args.erase(option, option + 2);
            return folder;
        }
    }
    return std::nullopt;
}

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
