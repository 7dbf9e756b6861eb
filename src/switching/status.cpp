#include "switching/status.h"

#include <algorithm>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"
#include "apache/service_command.h"
#include "switching/service_choice.h"
#include "text/text.h"

namespace docroot {

namespace {

// Where the server logs its errors without an ErrorLog, under its root.
constexpr std::string_view DEFAULT_ERROR_LOG = "logs/error.log";

// The root and the hosts for localhost as the reading `read` (with the
// server's `answer`, or none) sees them.
void takeView(const ConfigViewOutcome& read, const ServerAnswer* answer, Status& status) {
    status.root = {read.read.read, read.read.error, std::nullopt};
    if (!read.read.read) {
        return;
    }
    const ConfigView& view = read.view;
    status.root.root = mainDocumentRoot(view, answer);
    for (const auto& host : localhostHostsOf(view, answer).hosts) {
        const HostBlock& block = view.hosts[host.block];
        // Its own name; one taken from the main server is not.
        const std::string name = block.serverName ? host.name : std::string();
        status.hosts.push_back({view.files[block.file], block.line, block.addresses, name,
                                hostDocumentRoot(view, block, answer), !block.documentRoot.has_value()});
    }
}

// Asks the server how it reads the configuration, and reads it so.
void lookThroughServer(const std::string& httpdConfPath, ServerProgram& server, Status& status) {
    const ServerReply reply = server.check(httpdConfPath, httpdConfPath, SERVER_ACCOUNT);
    status.server.timedOut = reply.timedOut;
    status.server.refused = reply.refused && !reply.timedOut;
    if (status.server.refused) {
        status.server.lines = refusalLines(reply.lines, {});
        status.server.lines.resize(std::min(status.server.lines.size(), CONFIG_CHECK_LINES));
    }
    const ServerAnswer answer = reply.refused ? ServerAnswer() : parseServerAnswer(reply.lines);
    // Without the server's account, httpd.conf alone.
    const ServerAnswer* given = answer.includedFiles.empty() ? nullptr : &answer;
    takeView(readConfigView(httpdConfPath, given), given, status);
}

}  // namespace

ConfiguredRoot readMainDocumentRoot(const std::string& httpdConfPath) {
    const ConfigViewOutcome read = readConfigView(httpdConfPath, nullptr);
    ConfiguredRoot configured{read.read.read, read.read.error, std::nullopt};
    if (read.read.read && read.view.mainDocumentRoot) {
        configured.root = read.view.mainDocumentRoot->value;
    }
    return configured;
}

std::string errorLogOf(const std::string& httpdConfPath, const std::string& serverRoot) {
    const ConfigViewOutcome read = readConfigView(httpdConfPath, nullptr, true);
    if (!read.read.read) {
        return {};
    }
    const ConfigView& view = read.view;
    const std::string log = view.mainErrorLog.value_or(std::string(DEFAULT_ERROR_LOG));
    // A pipe to a program, or the system's log.
    if (log.starts_with('|') || startsWithNoCase(log, "syslog")) {
        return {};
    }
    if (isServerAbsolute(log)) {
        return log;
    }
    if (isServerAbsolute(view.serverRoot)) {
        return underServerRoot(view.serverRoot, log);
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
        secondLook, [&path, &server] { return checkHttpdConf(path, server); },
        [](const LocationCheckOutcome& check) { return check.result == LocationCheck::Unreadable; });
    if (status.check.result == LocationCheck::Valid) {
        lookThroughServer(path, server, status);
    }
    status.service = findService(manager, server, path);
    // The files' times tell of the running server only where it reads them.
    if (status.service->state == os::ServiceState::Running && status.root.read &&
        !runsOtherConf(*status.service, path)) {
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
