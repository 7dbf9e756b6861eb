#include "apache/server_answer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "apache/config_reader.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view INCLUDES_HEADER = "Included configuration files:";
constexpr std::string_view HOSTS_HEADER = "VirtualHost configuration:";
constexpr std::string_view NAME_BASED = "is a NameVirtualHost";
constexpr std::string_view DEFAULT_SERVER = "default server ";
constexpr std::string_view PORT = "port ";
constexpr std::string_view NAME_VHOST = " namevhost ";
constexpr std::string_view ALIAS = "alias ";
constexpr std::string_view WILD_ALIAS = "wild alias ";
constexpr std::string_view SERVER_ROOT = "ServerRoot: ";
constexpr std::string_view MAIN_DOCUMENT_ROOT = "Main DocumentRoot: ";
constexpr std::string_view DEFINE = "Define: ";
constexpr std::string_view SYNTAX_ERROR = "Syntax error on line ";
constexpr std::string_view LINE_WORD = "line ";
constexpr std::string_view OF_WORD = " of ";
constexpr std::string_view MISSING_ROOT = "AH00112: Warning: DocumentRoot [";
constexpr std::string_view MISSING_ROOT_END = "] does not exist";

enum class Section { None, Includes, Hosts };

std::optional<int> parseNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parsePort(std::string_view text) {
    return text == "*" ? std::optional(ANY_PORT) : parseNumber(text);
}

std::string_view withoutIndent(std::string_view text) {
    const auto start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// "(FILE:LINE)": the file may hold colons (a drive letter) and spaces, the
// line number follows the last colon.
bool parsePlace(std::string_view text, VirtualHost& host) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
        return false;
    }
    text = text.substr(1, text.size() - 2);
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const auto line = parseNumber(text.substr(colon + 1));
    if (!line) {
        return false;
    }
    host.file = text.substr(0, colon);
    host.line = *line;
    return true;
}

// "NAME (FILE:LINE)"; a name never holds a space.
bool parseNamed(std::string_view text, VirtualHost& host) {
    const auto space = text.find(' ');
    if (space == 0 || space == std::string_view::npos) {
        return false;
    }
    host.serverName = text.substr(0, space);
    return parsePlace(text.substr(space + 1), host);
}

// "ADDRESS:PORT", the address possibly an IPv6 one in brackets.
bool parseAddress(std::string_view text, VirtualHost& host) {
    const auto colon = text.rfind(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    const auto port = parsePort(text.substr(colon + 1));
    if (!port) {
        return false;
    }
    host.address = text.substr(0, colon);
    host.port = *port;
    return true;
}

// "  (*) PATH" or "    (N) PATH": each level of inclusion is indented two
// more spaces than the file that includes it.
struct IncludeLine {
    std::size_t indent = 0;
    int includeLine = 0;
    std::string_view path;
};

std::optional<IncludeLine> parseIncludeLine(std::string_view line) {
    const auto open = line.find_first_not_of(' ');
    const auto close = line.find(") ");
    if (open == 0 || open == std::string_view::npos || line[open] != '(' || close == std::string_view::npos ||
        close < open || close + 2 == line.size()) {
        return std::nullopt;
    }
    const std::string_view number = line.substr(open + 1, close - open - 1);
    const auto includeLine = number == "*" ? std::optional(0) : parseNumber(number);
    if (!includeLine) {
        return std::nullopt;
    }
    return IncludeLine{open, *includeLine, line.substr(close + 2)};
}

// Reads the host table one line at a time: a line of its own for a host
// alone on its address, or a NameVirtualHost head followed by its hosts.
class HostTableReader {
public:
    explicit HostTableReader(std::vector<VirtualHost>& hosts) : hosts(hosts) {}

    void read(std::string_view line) {
        const auto text = withoutIndent(line);
        if (text.empty()) {
            return;
        }
        if (text.size() == line.size()) {
            readAddressLine(line);
        } else if (startsWith(text, DEFAULT_SERVER)) {
            VirtualHost host;
            if (inGroup && parseNamed(text.substr(DEFAULT_SERVER.size()), host)) {
                group.defaultHost = std::move(host);
            }
        } else if (startsWith(text, PORT)) {
            readNameVirtualHost(text.substr(PORT.size()));
        } else if (startsWith(text, ALIAS)) {
            addAlias(text.substr(ALIAS.size()));
        } else if (startsWith(text, WILD_ALIAS)) {
            addAlias(text.substr(WILD_ALIAS.size()));
        }
    }

private:
    struct Group {
        std::string address;
        VirtualHost defaultHost;
        bool defaultSeen = false;
    };

    // "ADDRESS:PORT  NAME (FILE:LINE)" or "ADDRESS:PORT  is a NameVirtualHost"
    void readAddressLine(std::string_view line) {
        const auto space = line.find(' ');
        VirtualHost host;
        if (space == std::string_view::npos || !parseAddress(line.substr(0, space), host)) {
            return;
        }
        const auto rest = withoutIndent(line.substr(space));
        inGroup = rest == NAME_BASED;
        lastHost = !inGroup && parseNamed(rest, host);
        if (inGroup) {
            group = Group{host.address, {}, false};
        } else if (lastHost) {
            host.isDefault = true;
            hosts.push_back(std::move(host));
        }
    }

    // "PORT namevhost NAME (FILE:LINE)"
    void readNameVirtualHost(std::string_view text) {
        lastHost = false;
        const auto named = text.find(NAME_VHOST);
        if (!inGroup || named == std::string_view::npos) {
            return;
        }
        VirtualHost host;
        const auto port = parsePort(text.substr(0, named));
        if (!port || !parseNamed(text.substr(named + NAME_VHOST.size()), host)) {
            return;
        }
        host.address = group.address;
        host.port = *port;
        // The default host is listed again as the first of its group.
        host.isDefault = !group.defaultSeen && host.file == group.defaultHost.file &&
                         host.line == group.defaultHost.line && host.serverName == group.defaultHost.serverName;
        group.defaultSeen = group.defaultSeen || host.isDefault;
        hosts.push_back(std::move(host));
        lastHost = true;
    }

    void addAlias(std::string_view name) {
        if (lastHost && !name.empty()) {
            hosts.back().aliases.emplace_back(name);
        }
    }

    std::vector<VirtualHost>& hosts;
    Group group;
    bool inGroup = false;
    bool lastHost = false;  // whether alias lines belong to hosts.back()
};

// The run-time settings are printed in double quotes.
std::string unquoted(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

}  // namespace

ServerAnswer parseServerAnswer(const std::vector<std::string>& lines) {
    ServerAnswer answer;
    HostTableReader hostTable(answer.virtualHosts);
    // The files that include the current one: their indentation and index.
    std::vector<std::pair<std::size_t, int>> includers;
    Section section = Section::None;
    for (const std::string& line : lines) {
        if (line == INCLUDES_HEADER) {
            section = Section::Includes;
        } else if (line == HOSTS_HEADER) {
            section = Section::Hosts;
        } else if (startsWith(line, SERVER_ROOT)) {
            section = Section::None;
            answer.serverRoot = unquoted(std::string_view(line).substr(SERVER_ROOT.size()));
        } else if (startsWith(line, MAIN_DOCUMENT_ROOT)) {
            section = Section::None;
            answer.mainDocumentRoot = unquoted(std::string_view(line).substr(MAIN_DOCUMENT_ROOT.size()));
        } else if (startsWith(line, DEFINE)) {
            const std::string_view definition = std::string_view(line).substr(DEFINE.size());
            const auto equals = definition.find('=');
            answer.defines[std::string(definition.substr(0, equals))] =
                equals == std::string_view::npos ? "" : std::string(definition.substr(equals + 1));
        } else if (section == Section::Hosts) {
            hostTable.read(line);
        } else if (section == Section::Includes) {
            const auto included = parseIncludeLine(line);
            if (!included) {
                continue;
            }
            while (!includers.empty() && includers.back().first >= included->indent) {
                includers.pop_back();
            }
            IncludedFile file{std::string(included->path), "", included->includeLine};
            if (!includers.empty()) {
                file.includer = includers.back().second;
                file.includedBy = answer.includedFiles[static_cast<std::size_t>(file.includer)].path;
            }
            includers.emplace_back(included->indent, static_cast<int>(answer.includedFiles.size()));
            answer.includedFiles.push_back(std::move(file));
        }
    }
    return answer;
}

std::string answerPath(const ServerAnswer& answer, const std::string& path) {
    return isServerAbsolute(path) || answer.serverRoot.empty() ? path : answer.serverRoot + "/" + path;
}

std::vector<std::string> serverMessages(const std::vector<std::string>& lines) {
    std::vector<std::string> messages;
    bool inIncludes = false;
    for (const auto& line : lines) {
        if (line == INCLUDES_HEADER) {
            inIncludes = true;
            continue;
        }
        inIncludes = inIncludes && parseIncludeLine(line).has_value();
        if (!inIncludes) {
            messages.push_back(line);
        }
    }
    return messages;
}

namespace {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// Whether two characters of paths count alike: separators of either kind,
// and ASCII letters in any case (the server may name a file as Windows
// spells it).
bool samePathCharacter(char one, char other) {
    return lowerAscii(one) == lowerAscii(other) || (isPathSeparator(one) && isPathSeparator(other));
}

// Where `path` stands in `text` from `from` on as a whole path, not the
// beginning of a longer name; npos where it does not.
std::size_t findPath(std::string_view text, std::string_view path, std::size_t from) {
    for (std::size_t at = from; !path.empty() && at + path.size() <= text.size(); ++at) {
        std::size_t same = 0;
        while (same < path.size() && samePathCharacter(text[at + same], path[same])) {
            ++same;
        }
        const std::size_t end = at + same;
        const bool whole = end == text.size() || std::string_view(":)\"' ,").find(text[end]) != std::string_view::npos;
        if (same == path.size() && whole) {
            return at;
        }
    }
    return std::string_view::npos;
}

// The line of the user's file that line `copyLine` of the stand-in holds.
int lineOfFile(const StandInFile& standIn, int copyLine) {
    int shift = 0;
    for (const auto& expansion : standIn.expansions) {
        if (copyLine < expansion.copyLine) {
            break;
        }
        if (copyLine < expansion.copyLine + expansion.count) {
            return expansion.line;
        }
        shift += expansion.count - 1;
    }
    return copyLine - shift;
}

// `line` with each stand-in named as the user's file: "line N of STAND-IN"
// becomes "line M of FILE".
std::string namingUsersFiles(std::string_view line, const std::vector<StandInFile>& standIns) {
    std::string text(line);
    for (const auto& standIn : standIns) {
        for (std::size_t at = findPath(text, standIn.path, 0); at != std::string::npos;
             at = findPath(text, standIn.path, at + standIn.file.size())) {
            text.replace(at, standIn.path.size(), standIn.file);
            if (at < OF_WORD.size() || text.compare(at - OF_WORD.size(), OF_WORD.size(), OF_WORD) != 0) {
                continue;
            }
            const std::size_t digitsEnd = at - OF_WORD.size();
            std::size_t digits = digitsEnd;
            while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') {
                --digits;
            }
            const auto number = parseNumber(std::string_view(text).substr(digits, digitsEnd - digits));
            if (number && digits >= LINE_WORD.size() &&
                text.compare(digits - LINE_WORD.size(), LINE_WORD.size(), LINE_WORD) == 0) {
                const std::string mapped = std::to_string(lineOfFile(standIn, *number));
                text.replace(digits, digitsEnd - digits, mapped);
                at += mapped.size() - (digitsEnd - digits);
            }
        }
    }
    return text;
}

}  // namespace

std::vector<std::string> refusalLines(const std::vector<std::string>& lines,
                                      const std::vector<StandInFile>& standIns) {
    const std::vector<std::string> messages = serverMessages(lines);
    std::vector<std::string> errors;
    std::vector<std::string> others;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].find(SYNTAX_ERROR) == std::string::npos) {
            others.push_back(namingUsersFiles(messages[i], standIns));
            continue;
        }
        errors.push_back(namingUsersFiles(messages[i], standIns));
        // "AH00526: Syntax error on line N of FILE:" says what on the next line.
        if (messages[i].ends_with(':') && i + 1 < messages.size()) {
            errors.push_back(namingUsersFiles(messages[++i], standIns));
        }
    }
    errors.insert(errors.end(), others.begin(), others.end());
    return errors;
}

std::vector<std::string> missingRootWarnings(const std::vector<std::string>& lines, std::string_view folder) {
    const std::string key = configPathKey({}, folder);
    std::vector<std::string> warnings;
    for (const auto& line : lines) {
        const auto at = line.find(MISSING_ROOT);
        const auto end = line.rfind(MISSING_ROOT_END);
        if (at == std::string::npos || end == std::string::npos || end < at + MISSING_ROOT.size()) {
            continue;
        }
        const std::string_view named = std::string_view(line).substr(at + MISSING_ROOT.size(), end - at - MISSING_ROOT.size());
        if (configPathKey({}, named) == key) {
            warnings.push_back(line);
        }
    }
    return warnings;
}

}  // namespace docroot
