#include "switching/status.h"

#include <algorithm>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"
#include "switching/restart.h"
#include "text/text.h"

namespace docroot {

namespace {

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

ServiceStatus serviceState(os::ServiceManager& manager) {
    ServiceStatus status{SERVICE_NAME};
    if (manager.connect()) {
        status.state =
            askFirstKnownService([&manager](const std::string& name) { return manager.state(name); }, status.name);
    }
    // Where neither exists, the status names the usual one.
    if (status.state == os::ServiceState::NoSuchService) {
        status.name = SERVICE_NAME;
    }
    return status;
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
    status.service = serviceState(manager);
    return status;
}

std::optional<std::string> liveRoot(const DataFolder& data, const SecondLook& secondLook) {
    const StoredLocation stored = readSettled(
        secondLook, [&data] { return loadLocation(data); }, [](const StoredLocation& read) { return !read.read; });
    if (!stored.read || !isValidHttpdConf(stored.path)) {
        return std::nullopt;
    }
    return readMainDocumentRoot(stored.path).root;
}

}  // namespace docroot
