#include "switching/status.h"

#include <algorithm>
#include <map>

#include "apache/server_answer.h"
#include "apache/service_command.h"
#include "text/text.h"

namespace docroot {

namespace {

// Where the server logs its errors without an ErrorLog, under its root.
constexpr std::string_view DEFAULT_ERROR_LOG = "logs/error.log";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Takes the first word off `text`: up to a blank, or up to `stop` where that comes first.
std::string_view takeWord(std::string_view& text, char stop = ' ') {
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end]) && text[end] != stop) {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    text = skipBlanks(text.substr(end));
    return word;
}

// Takes the first argument off `text` the way the server reads it: a quoted
// one up to its closing quote, where a backslash before another backslash or
// before the quote stands for that character.
std::string takeArgument(std::string_view& text) {
    if (text.empty() || (text.front() != '"' && text.front() != '\'')) {
        return std::string(takeWord(text));
    }
    const char quote = text.front();
    std::string argument;
    std::size_t at = 1;
    for (; at < text.size() && text[at] != quote; ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '\\' || text[at + 1] == quote)) {
            ++at;
        }
        argument.push_back(text[at]);
    }
    text = skipBlanks(text.substr(at < text.size() ? at + 1 : at));
    return argument;
}

// Replaces each ${NAME} that names a definition; others stay as written.
std::string expandDefines(std::string_view text, const std::map<std::string, std::string, std::less<>>& defines) {
    std::string expanded;
    for (std::size_t at = 0; at < text.size();) {
        const auto start = text.find("${", at);
        const auto end = start == std::string_view::npos ? start : text.find('}', start);
        if (end == std::string_view::npos) {
            expanded.append(text.substr(at));
            break;
        }
        const auto value = defines.find(text.substr(start + 2, end - start - 2));
        expanded.append(text.substr(at, start - at));
        expanded.append(value == defines.end() ? text.substr(start, end + 1 - start) : std::string_view(value->second));
        at = end + 1;
    }
    return expanded;
}

// The DocumentRoot of the virtual host whose block starts at line `first`
// of `file`, with the server's definitions put in.
std::optional<std::string> hostDocumentRoot(const std::string& file, int first,
                                            const std::map<std::string, std::string, std::less<>>& defines) {
    LineReader in;
    if (!openLineReader(in, file)) {
        return std::nullopt;
    }
    std::optional<std::string> root;
    std::string_view line;
    for (int number = 1; nextLine(in, line); ++number) {
        if (number < first) {
            continue;
        }
        std::string_view rest = skipBlanks(line);
        const std::string_view directive = takeWord(rest, '>');
        if (number > first && equalsNoCase(directive, "</VirtualHost")) {
            break;
        }
        if (equalsNoCase(directive, "DocumentRoot")) {
            root = expandDefines(takeArgument(rest), defines);
        }
    }
    return root;
}

}  // namespace

std::map<std::string, std::string, std::less<>> mainServerValues(LineReader& in,
                                                                 const std::vector<std::string_view>& names) {
    std::map<std::string, std::string, std::less<>> values;
    std::map<std::string, std::string, std::less<>> defines;
    int hostDepth = 0;
    std::string_view line;
    while (nextLine(in, line)) {
        std::string_view rest = skipBlanks(line);
        const std::string_view directive = takeWord(rest, '>');
        if (equalsNoCase(directive, "<VirtualHost")) {
            ++hostDepth;
        } else if (equalsNoCase(directive, "</VirtualHost")) {
            hostDepth = hostDepth > 0 ? hostDepth - 1 : 0;
        } else if (equalsNoCase(directive, "Define")) {
            const std::string name = takeArgument(rest);
            defines[name] = expandDefines(takeArgument(rest), defines);
        } else if (hostDepth == 0) {
            const auto name = std::find_if(names.begin(), names.end(), [directive](std::string_view wanted) {
                return equalsNoCase(directive, wanted);
            });
            if (name != names.end()) {
                values[std::string(*name)] = expandDefines(takeArgument(rest), defines);
            }
        }
    }
    return values;
}

std::optional<std::string> mainDocumentRoot(LineReader& in) {
    auto values = mainServerValues(in, {"DocumentRoot"});
    const auto root = values.find("DocumentRoot");
    return root == values.end() ? std::nullopt : std::optional(std::move(root->second));
}

std::string errorLogOf(const std::string& httpdConfPath, const std::string& serverRoot) {
    LineReader in;
    if (!openLineReader(in, httpdConfPath)) {
        return {};
    }
    const auto values = mainServerValues(in, {"ServerRoot", "ErrorLog"});
    if (in.failed()) {
        return {};
    }
    const auto errorLog = values.find("ErrorLog");
    const std::string log = errorLog == values.end() ? std::string(DEFAULT_ERROR_LOG) : errorLog->second;
    // A pipe to a program, or the system's log.
    if (log.starts_with('|') || startsWithNoCase(log, "syslog")) {
        return {};
    }
    if (isServerAbsolute(log)) {
        return log;
    }
    const auto root = values.find("ServerRoot");
    if (root != values.end() && isServerAbsolute(root->second)) {
        return underServerRoot(root->second, log);
    }
    if (!serverRoot.empty()) {
        return underServerRoot(serverRoot, log);
    }
    // The standard layout: the server root holds the configuration's folder.
    const std::string path = os::absolutePath(httpdConfPath);
    const auto folderEnd = path.find_last_of(os::PATH_SEPARATORS);
    const auto aboveEnd = folderEnd == std::string::npos || folderEnd == 0
                              ? folderEnd
                              : path.find_last_of(os::PATH_SEPARATORS, folderEnd - 1);
    return aboveEnd == std::string::npos ? std::string() : underServerRoot(path.substr(0, aboveEnd), log);
}

ConfiguredRoot readMainDocumentRoot(const std::string& httpdConfPath) {
    ConfiguredRoot configured;
    LineReader in;
    os::ErrorCode error = 0;
    if (!openLineReader(in, httpdConfPath, &error)) {
        configured.error = {httpdConfPath, error};
        return configured;
    }
    configured.root = mainDocumentRoot(in);
    if (in.failed()) {
        configured.error = {httpdConfPath, in.error()};
        configured.root.reset();
        return configured;
    }
    configured.read = true;
    return configured;
}

std::vector<HostRoot> localhostHostRoots(const std::string& httpdConfPath, ServerProgram& server) {
    std::vector<HostRoot> hosts;
    const ServerReply reply = server.check(httpdConfPath, httpdConfPath, SERVER_ACCOUNT);
    if (reply.ran && !reply.refused) {
        const ServerAnswer answer = parseServerAnswer(reply.lines);
        for (const auto& host : localhostHosts(answer)) {
            hosts.push_back({host.file, hostDocumentRoot(answerPath(answer, host.file), host.line, answer.defines)});
        }
    }
    return hosts;
}

Status gatherStatus(const DataFolder& data, os::ServiceManager& manager, ServerProgram& server,
                    const SecondLook& secondLook) {
    Status status;
    status.projects = readSettled(
        secondLook, [&data] { return loadProjects(data); }, [](const LoadedProjects& read) { return !read.read; });
    if (!status.projects.read) {
        return status;
    }
    status.location = readSettled(
        secondLook, [&data] { return loadLocation(data); }, [](const StoredLocation& read) { return !read.read; });
    if (!status.location.read) {
        return status;
    }
    const std::string& path = status.location.path;
    status.check = readSettled(
        secondLook, [&path] { return checkHttpdConf(path); },
        [](const LocationCheckOutcome& check) { return check.result == LocationCheck::Unreadable; });
    if (status.check.result == LocationCheck::Valid) {
        status.root = readMainDocumentRoot(path);
        if (status.root.read) {
            status.hosts = localhostHostRoots(path, server);
        }
    }
    status.service = findService(manager, server, path);
    if (status.service->state == os::ServiceState::Running && status.root.read) {
        const auto since = manager.runningSince(status.service->name);
        auto changed = os::modifiedAt(path);
        for (const auto& host : status.hosts) {
            const auto hostChanged = os::modifiedAt(host.file);
            changed = changed && hostChanged ? std::max(*changed, *hostChanged) : changed;
        }
        if (since && changed) {
            status.restartPending = *changed > *since;
        }
    }
    return status;
}

std::optional<std::string> liveRoot(const std::string& httpdConfPath) {
    if (!isValidHttpdConf(httpdConfPath)) {
        return std::nullopt;
    }
    return readMainDocumentRoot(httpdConfPath).root;
}

}  // namespace docroot
