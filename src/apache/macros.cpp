#include "apache/macros.h"

#include <algorithm>
#include <vector>

#include "apache/config_paths.h"
#include "apache/vocabulary.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view MACRO_SOURCE = "macro '";
constexpr std::string_view DEFINED_ON = "' (defined on line ";
constexpr std::string_view USED_ON = ") used on line ";
constexpr std::string_view OF = " of \"";

// A number, then OF and a quoted file name, from the start of `text`.
bool takePlace(std::string_view& text, int& line, std::string& file) {
    std::size_t digits = 0;
    line = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && line < 100000000) {
        line = line * 10 + (text[digits++] - '0');
    }
    if (digits == 0 || text.substr(digits, OF.size()) != OF) {
        return false;
    }
    text.remove_prefix(digits + OF.size());
    const auto close = text.find('"');
    if (close == std::string_view::npos) {
        return false;
    }
    file = text.substr(0, close);
    text.remove_prefix(close + 1);
    return true;
}

// The words of a line, as the server takes them, its definitions resolved.
std::vector<std::string> wordsOf(std::string_view line, const Definitions& defines) {
    std::string resolved;
    resolveDefinitions(line, defines, resolved);
    std::string_view text = resolved;
    std::vector<std::string> words;
    std::string word;
    while (takeWord(text, word)) {
        words.push_back(word);
    }
    return words;
}

// The first word of a line, in lower case.
std::string firstWordOf(std::string_view line) {
    std::string_view text = line;
    std::string word;
    takeWord(text, word);
    for (char& c : word) {
        c = lowerAscii(c);
    }
    return word;
}

// The lines of `path` from line `from` (from 1) on, up to and with the first
// for which `last` is true; `found` false where the file ends first.
struct Lines {
    std::vector<std::string> lines;
    os::FileError error;
    bool found = false;
};

template <typename Last>
Lines linesOf(const std::string& path, int from, Last&& last) {
    Lines result;
    OpenedReader opened = openLineReader(path);
    if (!opened.opened) {
        result.error = std::move(opened.error);
        return result;
    }
    std::string line;
    for (int number = 1; readLine(opened.reader, line); ++number) {
        if (number < from) {
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.lines.push_back(line);
        if (last(line)) {
            result.found = true;
            break;
        }
    }
    if (opened.reader.failed()) {
        result.error = {path, opened.reader.error()};
    }
    return result;
}

// `line` with each parameter replaced by its argument, the longest name
// first where one begins another, as mod_macro does.
std::string substituted(std::string_view line, const std::vector<std::string>& parameters,
                        const std::vector<std::string>& arguments) {
    std::string out;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t best = parameters.size();
        for (std::size_t p = 0; p < parameters.size() && p < arguments.size(); ++p) {
            const std::string& name = parameters[p];
            if (!name.empty() && line.substr(at, name.size()) == name &&
                (best == parameters.size() || name.size() > parameters[best].size())) {
                best = p;
            }
        }
        if (best == parameters.size()) {
            out.push_back(line[at++]);
            continue;
        }
        out.append(arguments[best]);
        at += parameters[best].size();
    }
    return out;
}

MacroRoot faulted(MacroRootFault fault, os::FileError error = {}) {
    MacroRoot root;
    root.fault = fault;
    root.error = std::move(error);
    return root;
}

// The macro's definition: its lines from its head to </Macro>, and its
// parameters.
struct Definition {
    std::vector<std::string> lines;  // the head is line 0
    std::vector<std::string> parameters;
};

std::optional<Definition> definitionOf(const MacroUse& use, const ServerAnswer& answer, MacroRoot& fault) {
    Lines definition = linesOf(answerPath(answer, use.definedIn), use.definedAt,
                               [](const std::string& line) { return firstWordOf(line) == "</macro>"; });
    if (!definition.error.path.empty()) {
        fault = faulted(MacroRootFault::Unreadable, definition.error);
        return std::nullopt;
    }
    std::string head = definition.lines.empty() ? std::string() : definition.lines.front();
    while (!head.empty() && (isWhiteSpace(head.back()) || head.back() == '>')) {
        head.pop_back();
    }
    std::vector<std::string> parameters = wordsOf(head, {});
    if (!definition.found || parameters.size() < 2 || !equalsNoCase(parameters[0], "<macro") ||
        !equalsNoCase(parameters[1], use.name)) {
        fault = faulted(MacroRootFault::NotFound);
        return std::nullopt;
    }
    parameters.erase(parameters.begin(), parameters.begin() + 2);
    return Definition{std::move(definition.lines), std::move(parameters)};
}

// The Use's line into `root`, and its arguments; none where it is not there
// as the server says, or is continued (`root` says which).
std::optional<std::vector<std::string>> argumentsOf(const MacroUse& use, const ServerAnswer& answer,
                                                    MacroRoot& root) {
    const Lines used = linesOf(answerPath(answer, use.usedIn), use.usedAt, [](const std::string&) { return true; });
    if (!used.error.path.empty()) {
        root = faulted(MacroRootFault::Unreadable, used.error);
        return std::nullopt;
    }
    root.useLine = used.found ? used.lines.front() : std::string();
    if (!root.useLine.empty() && root.useLine.back() == '\\') {
        root.fault = MacroRootFault::ContinuedUse;
        return std::nullopt;
    }
    std::vector<std::string> arguments = wordsOf(root.useLine, answer.defines);
    if (!used.found || arguments.size() < 2 || !equalsNoCase(arguments[0], "use") ||
        !equalsNoCase(arguments[1], use.name)) {
        root.fault = MacroRootFault::NotFound;
        return std::nullopt;
    }
    arguments.erase(arguments.begin(), arguments.begin() + 2);
    return arguments;
}

// The parameter that `line` (a DocumentRoot of the macro's lines) names
// alone as its argument, quoted or not; none where it names anything else.
std::optional<std::size_t> parameterNamedAlone(std::string_view line, const std::vector<std::string>& parameters) {
    std::string word;
    takeWord(line, word);  // the directive's name
    std::string written;
    takeWord(line, written);
    const auto parameter = std::find(parameters.begin(), parameters.end(), written);
    if (parameter == parameters.end() || !line.empty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(parameter - parameters.begin());
}

}  // namespace

std::optional<MacroUse> parseMacroUse(std::string_view serverFile) {
    if (!serverFile.starts_with(MACRO_SOURCE)) {
        return std::nullopt;
    }
    serverFile.remove_prefix(MACRO_SOURCE.size());
    const auto nameEnd = serverFile.find(DEFINED_ON);
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    MacroUse use;
    use.name = serverFile.substr(0, nameEnd);
    serverFile.remove_prefix(nameEnd + DEFINED_ON.size());
    if (!takePlace(serverFile, use.definedAt, use.definedIn) || !serverFile.starts_with(USED_ON)) {
        return std::nullopt;
    }
    serverFile.remove_prefix(USED_ON.size());
    if (!takePlace(serverFile, use.usedAt, use.usedIn) || !serverFile.empty()) {
        return std::nullopt;
    }
    return use;
}

std::string macroSource(const MacroUse& use) {
    return std::string(MACRO_SOURCE)
        .append(use.name)
        .append(DEFINED_ON)
        .append(std::to_string(use.definedAt))
        .append(OF)
        .append(use.definedIn)
        .append("\"")
        .append(USED_ON)
        .append(std::to_string(use.usedAt))
        .append(OF)
        .append(use.usedIn)
        .append("\"");
}

MacroRoot macroHostRoot(const MacroUse& use, int hostLine, const ServerAnswer& answer) {
    MacroRoot root;
    const std::optional<Definition> definition = definitionOf(use, answer, root);
    if (!definition) {
        return root;
    }
    const std::optional<std::vector<std::string>> arguments = argumentsOf(use, answer, root);
    if (!arguments) {
        return root;
    }
    // The host's block in the expansion, and its last DocumentRoot.
    const std::vector<std::string>& body = definition->lines;
    if (hostLine < 1 || static_cast<std::size_t>(hostLine) >= body.size() - 1 ||
        firstWordOf(body[static_cast<std::size_t>(hostLine)]) != "<virtualhost") {
        root.fault = MacroRootFault::NotFound;
        return root;
    }
    for (std::size_t at = static_cast<std::size_t>(hostLine) + 1; at + 1 < body.size(); ++at) {
        const std::string first = firstWordOf(body[at]);
        if (first == "</virtualhost>") {
            break;
        }
        if (first == DOCUMENT_ROOT) {
            const std::vector<std::string> words =
                wordsOf(substituted(body[at], definition->parameters, *arguments), answer.defines);
            root.root = words.size() > 1 ? std::optional(configPath(answer.serverRoot, words[1])) : std::nullopt;
            root.argument = parameterNamedAlone(body[at], definition->parameters);
            if (root.argument && *root.argument >= arguments->size()) {
                root.argument.reset();
            }
        }
    }
    if (root.root && !root.argument) {
        root.fault = MacroRootFault::BuiltInMacro;
    }
    return root;
}

std::string useLineWithArgument(std::string_view lines, std::size_t argument, std::string_view quoted) {
    const std::size_t contentEnd = lines.find_first_of("\r\n");
    std::string_view rest = lines.substr(0, contentEnd);
    const char* base = lines.data();
    std::string word;
    // The name and the macro's name, then the arguments.
    for (std::size_t skipped = 0; skipped < 2 + argument; ++skipped) {
        if (!takeWord(rest, word)) {
            return std::string(lines);
        }
    }
    const std::size_t start = static_cast<std::size_t>(rest.data() - base);
    std::string_view after = rest;
    if (!takeWord(after, word)) {
        return std::string(lines);
    }
    std::size_t end = static_cast<std::size_t>(after.data() - base);
    while (end > start && isWhiteSpace(lines[end - 1])) {
        --end;
    }
    return std::string(lines.substr(0, start)).append(quoted).append(lines.substr(end));
}

}  // namespace docroot
