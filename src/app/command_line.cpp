#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>

#include "app/actions.h"
#include "app/hosts_actions.h"
#include "app/json_output.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "os/help_switch.h"
#include "projects/project_lookup.h"
#include "projects/projects.h"
#include "switching/history.h"
#include "switching/project_hosts.h"
#include "switching/service_choice.h"
#include "switching/stack_state.h"
#include "text/paths.h"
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
    return loadProjectsSettled(command.context.data, command.secondLook());
}

StoredLocation locationOf(const Command& command) {
    return loadLocationSettled(command.context.data, command.secondLook());
}

StackState stateOf(const Command& command, StateDepth depth) {
    const Context& context = command.context;
    return readStackState(context.data, context.manager, context.server, command.secondLook(), depth);
}

// What is wrong with the stored location `path`: empty where it is usable.
Report unusableLocation(const Command& command, const std::string& path) {
    return reportOf(checkHttpdConfSettled(path, command.context.server, command.secondLook()), Told::LocationUnusable,
                    path);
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
    const StackState state = stateOf(command, StateDepth::Served);
    if (Report unreadable = unreadableDataReport(state); !unreadable.entries.empty()) {
        return show(command.screen, unreadable);
    }
    const std::optional<ServedRoot>& main = state.served.mainRoot;
    const std::optional<std::string> live = main ? std::optional<std::string>(main->path) : std::nullopt;
    if (json) {
        std::vector<std::string> urls;
        if (state.served.projectHostsOn) {
            for (const auto& host : projectHostsOf(state).hosts) {
                urls.push_back(host.urls.empty() ? std::string() : host.urls.front());
            }
        }
        say(command.screen.out, projectsJson(state.projects.projects, live, urls));
        return EXIT_DONE;
    }
    for (const auto& project : state.projects.projects) {
        say(command.screen.out, projectLine(live && samePath(project.src, *live) ? "* " : "  ", project));
    }
    return EXIT_DONE;
}

int showStatus(const Command& command, bool json) {
    const StackState state = stateOf(command, StateDepth::WithService);
    Report report = reportOf(state);
    // The document holds what the text's result lines say; the errors stay
    // as they are, on standard error.
    if (json && state.projects.read && state.location.read) {
        command.screen.documents = true;
        report.entries.insert(report.entries.begin(), ReportEntry{Told::Document, statusJson(state), {}, {}, {}, {}});
    }
    return show(command.screen, report);
}

int switchTo(const Command& command, const std::string& typed, bool dryRun, bool json) {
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
    command.screen.documents = json;
    return switchProjectShown(command.screen, context, path, *project, service);
}

int restart(const Command& command, bool stopAndStart) {
    const StoredLocation stored = locationOf(command);
    const std::string storedPath = stored.read ? stored.path : std::string();
    const Context& context = command.context;
    return restartServiceShown(command.screen, context, findService(context.manager, context.server, storedPath),
                               storedPath, stopAndStart ? RestartWay::StopAndStart : RestartWay::Graceful);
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
    if (!isAbsolutePath(src)) {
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
    const Report unusable =
        reportOf(checkHttpdConf(location, command.context.server), Told::LocationNotValid, location);
    if (!unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    return storeLocationShown(command.screen, command.context, location, LocationFile::Create);
}

int showCurrent(const Command& command) {
    const StackState state = stateOf(command, StateDepth::Served);
    if (Report unreadable = unreadableDataReport(state); !unreadable.entries.empty()) {
        return show(command.screen, unreadable);
    }
    if (!state.usable()) {
        return show(command.screen, reportOf(state.check, Told::LocationUnusable, state.location.path));
    }
    if (!state.served.read) {
        return show(command.screen, fileErrorReport(Told::ReadConfigFailed, state.served.error));
    }
    if (const auto live = state.liveProject()) {
        return show(command.screen, Report().add(Told::Result, *live + "\n"));
    }
    const std::optional<ServedRoot>& main = state.served.mainRoot;
    return show(command.screen, Report().add(Told::NoCurrentProject,
                                             main ? main->path : std::string(messages::STATUS_NO_DOCUMENT_ROOT)));
}

int undoLast(const Command& command, bool json) {
    std::string path;
    if (const Report unusable = readUsableLocation(command, path); !unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    const Context& context = command.context;
    command.screen.documents = json;
    return undoShown(command.screen, context, path, findService(context.manager, context.server, path));
}

int showHistory(const Command& command, bool json) {
    const std::vector<HistoryEntry> history = loadHistory(command.context.data);
    return show(command.screen, json ? Report().add(Told::Result, historyJson(history)) : historyReport(history));
}

std::string synopsis();

// `hosts`, `hosts --json`, and `hosts on` or `hosts off` with `option`s
// that only they take; a usage error for another word or option.
int hosts(const Command& command, const std::vector<std::string>& operands, bool json, bool dryRun, bool hostsFile) {
    const std::string word = operands.empty() ? std::string() : operands.front();
    std::string_view unexpected;
    if (!word.empty() && word != "on" && word != "off") {
        unexpected = word;
    } else if (word.empty() && (dryRun || hostsFile)) {
        unexpected = dryRun ? "--dry-run" : "--hosts-file";
    } else if (!word.empty() && json) {
        unexpected = "--json";
    } else if (word == "off" && hostsFile) {
        unexpected = "--hosts-file";
    }
    if (!unexpected.empty()) {
        return show(command.screen,
                    Report().add(Told::UnexpectedArgument, std::string(unexpected)).add(Told::Usage, synopsis()));
    }
    if (word.empty()) {
        const StackState state = stateOf(command, StateDepth::Served);
        if (Report unreadable = unreadableDataReport(state); !unreadable.entries.empty()) {
            return show(command.screen, unreadable);
        }
        return hostsShown(command.screen, state, json);
    }
    std::string path;
    if (const Report unusable = readUsableLocation(command, path); !unusable.entries.empty()) {
        return show(command.screen, unusable);
    }
    const Context& context = command.context;
    if (dryRun) {
        return hostsDryRunShown(command.screen, context, path, word == "on", hostsFile);
    }
    const FoundService service = findService(context.manager, context.server, path);
    if (runsOtherConf(service, path)) {
        return show(command.screen, otherConfReport(service, path, true));
    }
    return hostsChangeShown(command.screen, context, path, service, word == "on", hostsFile);
}

// An operand as the usage line names it.
struct Operand {
    std::string_view name;  // NAME, PATH; empty for none
    bool optional = false;  // only after the required ones
};

// An option of a command. Its help is told on a line of its own, or, where
// empty, in the command's help.
struct Option {
    std::string_view name;  // empty for none
    std::string_view alias = {};
    std::string_view help = {};
};

constexpr Operand NAME{"NAME"};
constexpr Operand PATH{"PATH"};
constexpr Operand OPTIONAL_PATH{"PATH", true};
constexpr Operand ON_OR_OFF{"on|off", true};
constexpr Option JSON{"--json", {}, messages::HELP_JSON};
constexpr Option DRY_RUN{"--dry-run", "-n"};
constexpr Option STOP_START{"--stop-start"};
constexpr Option HOSTS_FILE{"--hosts-file", {}, messages::HELP_HOSTS_FILE};

// What the arguments give a command: its operands in order, and the names
// of its options.
struct Invocation {
    std::vector<std::string> operands;
    std::vector<std::string_view> options;

    bool has(const Option& option) const {
        return std::find(options.begin(), options.end(), option.name) != options.end();
    }
};

// A command: its name, what it takes, its help and its handler. The usage
// line, --help, the command's own help and the parsing of its arguments are
// all made from its row. The arrays are as long as the most any command
// takes; an entry without a name is none.
struct CommandRow {
    std::string_view name;
    std::array<Operand, 2> operands;
    std::array<Option, 3> options;
    std::string_view help;
    int (*run)(const Command&, const Invocation&);
};

// clang-format off
constexpr CommandRow COMMANDS[] = {
    {"list", {}, {JSON}, messages::HELP_LIST,
     [](const Command& command, const Invocation& given) { return listProjects(command, given.has(JSON)); }},
    {"status", {}, {JSON}, messages::HELP_STATUS,
     [](const Command& command, const Invocation& given) { return showStatus(command, given.has(JSON)); }},
    {"current", {}, {}, messages::HELP_CURRENT,
     [](const Command& command, const Invocation&) { return showCurrent(command); }},
    {"switch", {NAME}, {DRY_RUN, JSON}, messages::HELP_SWITCH,
     [](const Command& command, const Invocation& given) {
         return switchTo(command, given.operands[0], given.has(DRY_RUN), given.has(JSON));
     }},
    {"restart", {}, {STOP_START}, messages::HELP_RESTART,
     [](const Command& command, const Invocation& given) { return restart(command, given.has(STOP_START)); }},
    {"history", {}, {JSON}, messages::HELP_HISTORY,
     [](const Command& command, const Invocation& given) { return showHistory(command, given.has(JSON)); }},
    {"undo", {}, {JSON}, messages::HELP_UNDO,
     [](const Command& command, const Invocation& given) { return undoLast(command, given.has(JSON)); }},
    {"add", {NAME, PATH}, {}, messages::HELP_ADD,
     [](const Command& command, const Invocation& given) {
         return add(command, given.operands[0], given.operands[1]);
     }},
    {"delete", {NAME}, {}, messages::HELP_DELETE,
     [](const Command& command, const Invocation& given) { return remove(command, given.operands[0]); }},
    {"location", {OPTIONAL_PATH}, {}, messages::HELP_LOCATION,
     [](const Command& command, const Invocation& given) {
         return given.operands.empty() ? showLocation(command) : storeNewLocation(command, given.operands[0]);
     }},
    {"hosts", {ON_OR_OFF}, {DRY_RUN, HOSTS_FILE, JSON}, messages::HELP_HOSTS,
     [](const Command& command, const Invocation& given) {
         return hosts(command, given.operands, given.has(JSON), given.has(DRY_RUN), given.has(HOSTS_FILE));
     }},
};
// clang-format on

// --help and --version take nothing after them.
constexpr CommandRow NO_ARGUMENTS{{}, {}, {}, {}, nullptr};

constexpr std::string_view DATA_OPTION = "--data";
constexpr std::string_view HELP_OPTION = "--help";
constexpr std::string_view HELP_SHORT_OPTION = "-h";
constexpr std::string_view VERSION_OPTION = "--version";
// Where the help texts begin, after the name and operands they tell of.
constexpr std::size_t HELP_COLUMN = 19;
// Where its lines end at the latest.
constexpr std::size_t HELP_WIDTH = 80;

const CommandRow* commandNamed(std::string_view word) {
    const auto row = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                  [word](const CommandRow& known) { return known.name == word; });
    return row == std::end(COMMANDS) ? nullptr : row;
}

bool asksForHelp(std::string_view word) {
    return word == HELP_OPTION || word == HELP_SHORT_OPTION ||
           (!os::NATIVE_HELP_SWITCH.empty() && word == os::NATIVE_HELP_SWITCH);
}

// Whether a help switch stands among the options after the command's name,
// whatever else they hold.
bool asksForCommandHelp(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        if (asksForHelp(args[i])) {
            return true;
        }
    }
    return false;
}

std::size_t operandCount(const CommandRow& row) {
    return static_cast<std::size_t>(std::count_if(row.operands.begin(), row.operands.end(),
                                                  [](const Operand& operand) { return !operand.name.empty(); }));
}

std::size_t requiredCount(const CommandRow& row) {
    return static_cast<std::size_t>(std::count_if(row.operands.begin(), row.operands.end(), [](const Operand& operand) {
        return !operand.name.empty() && !operand.optional;
    }));
}

const Option* optionNamed(const CommandRow& row, std::string_view word) {
    for (const Option& option : row.options) {
        if (!option.name.empty() && (word == option.name || word == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

// The command with its operands, as its help names it: "location [PATH]".
std::string operandsForm(const CommandRow& row) {
    std::string form(row.name);
    for (std::size_t i = 0; i < operandCount(row); ++i) {
        const Operand& operand = row.operands[i];
        form.append(operand.optional ? " [" : " ").append(operand.name).append(operand.optional ? "]" : "");
    }
    return form;
}

// The command as the usage line names it: "switch NAME [--dry-run]".
std::string usageForm(const CommandRow& row) {
    std::string form = operandsForm(row);
    for (const Option& option : row.options) {
        if (!option.name.empty()) {
            form.append(" [").append(option.name).append("]");
        }
    }
    return form;
}

std::string dataForm() { return "[" + std::string(DATA_OPTION) + " DIR]"; }

std::string usageLine(std::string synopsis) {
    ReportEntry entry;
    entry.told = Told::Usage;
    entry.subject = std::move(synopsis);
    return textOf(entry, true);
}

std::string synopsis() {
    std::string commands;
    for (const CommandRow& row : COMMANDS) {
        commands.append(usageForm(row)).append(" | ");
    }
    return dataForm() + " [" + commands + std::string(HELP_OPTION) + " | " + std::string(VERSION_OPTION) + "]";
}

// `what` (a command, an option) and its help beside it, a line break in
// the help going on in the same column.
std::string helpEntry(std::string_view what, std::string_view help) {
    std::string entry = "  " + std::string(what);
    entry.append(entry.size() + 2 <= HELP_COLUMN ? HELP_COLUMN - entry.size() : 2, ' ');
    for (std::size_t at = help.find('\n'); at != std::string_view::npos; at = help.find('\n')) {
        entry.append(help.substr(0, at)).append("\n").append(HELP_COLUMN, ' ');
        help.remove_prefix(at + 1);
    }
    return entry.append(help).append("\n");
}

// `text` broken into lines that end before HELP_WIDTH, after the help column.
std::string wrapped(std::string_view text) {
    std::string lines;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at + 1), text.size());
        if (lines.size() - lineStart + (end - at) > HELP_WIDTH - HELP_COLUMN && at > 0) {
            lines.append("\n");
            lineStart = lines.size();
            at += text[at] == ' ' ? 1 : 0;
        }
        lines.append(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Each option that has help of its own, once, after the commands that take it.
std::string optionsHelp() {
    std::string text;
    std::vector<std::string_view> told;
    for (const CommandRow& row : COMMANDS) {
        for (const Option& option : row.options) {
            if (option.help.empty() || std::find(told.begin(), told.end(), option.name) != told.end()) {
                continue;
            }
            told.push_back(option.name);
            std::vector<std::string_view> takers;
            for (const CommandRow& taker : COMMANDS) {
                if (optionNamed(taker, option.name) != nullptr) {
                    takers.push_back(taker.name);
                }
            }
            std::string sentence(option.help);
            for (std::size_t i = 0; i < takers.size(); ++i) {
                sentence.append(i == 0 ? ", for " : i + 1 == takers.size() ? " and " : ", ").append(takers[i]);
            }
            text += helpEntry(option.name, wrapped(sentence));
        }
    }
    return text;
}

std::string generalHelp() {
    std::string text = usageLine(synopsis()) + std::string(messages::HELP_INTRO);
    for (const CommandRow& row : COMMANDS) {
        text += helpEntry(operandsForm(row), row.help);
    }
    return text + optionsHelp() + helpEntry(std::string(DATA_OPTION) + " DIR", messages::HELP_DATA) +
           std::string(messages::HELP_EXIT_STATUS);
}

std::string commandHelp(const CommandRow& row) {
    std::string text = usageLine(dataForm() + " " + usageForm(row)) + "\n" + helpEntry(operandsForm(row), row.help);
    for (const Option& option : row.options) {
        if (!option.help.empty()) {
            text += helpEntry(option.name, option.help);
        }
    }
    return text;
}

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

bool looksLikeOption(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

// What the arguments after the command's name give it, as `row` says it
// takes them; nothing, with the usage error shown, where they do not fit, or
// where the first word names no command. Options may come anywhere after the
// command; "--" ends them.
std::optional<Invocation> parseArguments(const Command& command, const CommandRow* row,
                                         const std::vector<std::string>& args) {
    const std::string word = args.empty() ? std::string() : args.front();
    Report usage = refusedDataOption(args);
    if (usage.entries.empty() && row == nullptr && !asksForHelp(word) && word != VERSION_OPTION) {
        usage.add(looksLikeOption(word) ? Told::UnknownOption : Told::UnknownCommand, word);
    }
    const CommandRow& syntax = row != nullptr ? *row : NO_ARGUMENTS;
    Invocation given;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size() && usage.entries.empty(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && looksLikeOption(arg)) {
            if (const Option* option = optionNamed(syntax, arg)) {
                given.options.push_back(option->name);
            } else {
                usage.add(Told::UnknownOption, arg);
            }
        } else if (given.operands.size() == operandCount(syntax)) {
            usage.add(Told::UnexpectedArgument, arg);
        } else if (const Operand& operand = syntax.operands[given.operands.size()]; isBlankOperand(operand.name, arg)) {
            // An empty NAME would begin every name; an empty PATH is the working folder.
            usage.add(Told::BlankArgument, std::string(operand.name) + " for \"" + word + "\"");
        } else {
            given.operands.push_back(arg);
        }
    }
    if (usage.entries.empty() && given.operands.size() < requiredCount(syntax)) {
        usage.add(Told::MissingArgument, args.back());
    }
    if (usage.entries.empty()) {
        return given;
    }
    show(command.screen, usage.add(Told::Usage, synopsis()));
    return std::nullopt;
}

int runCommand(const Command& command, const std::vector<std::string>& args) {
    const std::string word = args.empty() ? std::string() : args.front();
    const CommandRow* row = commandNamed(word);
    Console& out = command.screen.out;
    if (row != nullptr && asksForCommandHelp(args)) {
        say(out, commandHelp(*row));
        return EXIT_DONE;
    }
    const std::optional<Invocation> given = parseArguments(command, row, args);
    if (!given) {
        return EXIT_USAGE;
    }
    if (asksForHelp(word)) {
        say(out, generalHelp());
        return EXIT_DONE;
    }
    if (word == VERSION_OPTION) {
        say(out, std::string(messages::VERSION).append(DOCROOT_VERSION).append("\n"));
        return EXIT_DONE;
    }
    if (!command.context.data.found()) {
        return show(command.screen, noDataFolderReport(command.context.data));
    }
    // A change that a killed process left half done is mended first.
    repairShown(command.screen, command.context);
    return row->run(command, *given);
}

}  // namespace

std::vector<std::string> commandUsages() {
    std::vector<std::string> usages;
    for (const CommandRow& row : COMMANDS) {
        usages.push_back(usageForm(row));
    }
    return usages;
}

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
