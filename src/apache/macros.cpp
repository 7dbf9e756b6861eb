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
    // The definition: its head, then its lines up to </Macro>.
    const Lines definition = linesOf(answerPath(answer, use.definedIn), use.definedAt,
                                     [](const std::string& line) { return firstWordOf(line) == "</macro>"; });
    if (!definition.error.path.empty()) {
        return faulted(MacroRootFault::Unreadable, definition.error);
    }
    if (!definition.found || definition.lines.empty()) {
        return faulted(MacroRootFault::NotFound);
    }
    std::string head = definition.lines.front();
    while (!head.empty() && (isWhiteSpace(head.back()) || head.back() == '>')) {
        head.pop_back();
    }
    std::vector<std::string> parameters = wordsOf(head, {});
    if (parameters.size() < 2 || !equalsNoCase(parameters[0], "<macro") || !equalsNoCase(parameters[1], use.name)) {
        return faulted(MacroRootFault::NotFound);
    }
    parameters.erase(parameters.begin(), parameters.begin() + 2);

    // The Use, on one line.
    const Lines used = linesOf(answerPath(answer, use.usedIn), use.usedAt, [](const std::string&) { return true; });
    if (!used.error.path.empty()) {
        return faulted(MacroRootFault::Unreadable, used.error);
    }
    if (!used.found) {
        return faulted(MacroRootFault::NotFound);
    }
    MacroRoot root;
    root.useLine = used.lines.front();
    if (!root.useLine.empty() && root.useLine.back() == '\\') {
        root.fault = MacroRootFault::ContinuedUse;
        return root;
    }
    std::vector<std::string> arguments = wordsOf(root.useLine, answer.defines);
    if (arguments.size() < 2 || !equalsNoCase(arguments[0], "use") || !equalsNoCase(arguments[1], use.name)) {
        root.fault = MacroRootFault::NotFound;
        return root;
    }
    arguments.erase(arguments.begin(), arguments.begin() + 2);

    // The host's block in the expansion, and its last DocumentRoot.
    const std::vector<std::string>& body = definition.lines;  // the head is line 0: the host is at hostLine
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
        if (first != DOCUMENT_ROOT) {
            continue;
        }
        const std::vector<std::string> words = wordsOf(substituted(body[at], parameters, arguments), answer.defines);
        root.root = words.size() > 1 ? std::optional(configPath(answer.serverRoot, words[1])) : std::nullopt;
        // The root is an argument where the line names one parameter alone.
        std::string_view raw = body[at];
        std::string word;
        takeWord(raw, word);  // the directive's name
        std::string written;
        takeWord(raw, written);
        const auto parameter = std::find(parameters.begin(), parameters.end(), written);
        const auto index = static_cast<std::size_t>(parameter - parameters.begin());
        root.argument = parameter != parameters.end() && raw.empty() && index < arguments.size()
                            ? std::optional<std::size_t>(index)
                            : std::nullopt;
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
