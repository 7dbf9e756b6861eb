#include "switching/stack_state.h"

#include <algorithm>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "projects/project_lookup.h"
#include "switching/history.h"

namespace docroot {

namespace {

ServedRoot servedRoot(const std::string& path, const ProjectList& projects) {
    const Project* project = findByFolder(projects, path);
    return {path, project != nullptr ? std::optional<std::string>(project->name) : std::nullopt};
}

std::optional<ServedRoot> servedRoot(const std::optional<std::string>& path, const ProjectList& projects) {
    return path ? std::optional<ServedRoot>(servedRoot(*path, projects)) : std::nullopt;
}

// What the configuration serves, from one reading of it (`view`, with the
// server's `account` or none, and the hosts for localhost `chosen` from
// it). Where `follows` is given, the reading is of the files before a
// switch to that folder: the root a switch follows and every host's own
// root then name it.
ServedConfiguration servedFrom(const ConfigView& view, const ServerAnswer* account, LocalhostHosts chosen,
                               const ProjectList& projects, const std::string& httpdConfPath,
                               const std::string* follows) {
    ServedConfiguration served;
    served.read = true;
    const std::optional<std::string> mainRoot =
        follows != nullptr ? std::optional(*follows) : followedRoot(view, account, chosen);
    served.mainRoot = servedRoot(mainRoot, projects);
    if (view.mainDocumentRoot) {
        served.mainRootFile = view.files[view.mainDocumentRoot->file];
    }
    for (const auto& host : chosen.hosts) {
        const HostBlock& block = view.hosts[host.block];
        const bool inherited = !block.documentRoot.has_value();
        const std::optional<std::string> root =
            follows != nullptr ? (inherited ? mainRoot : std::optional(*follows)) : hostDocumentRoot(view, block, account);
        // Its own name; one taken from the main server is not.
        served.hosts.push_back({view.files[block.file], block.line, block.addresses,
                                block.serverName ? host.name : std::string(), servedRoot(root, projects), inherited});
    }
    // Hosts a macro makes, told by their Use lines.
    for (const auto& host : chosen.macroHosts) {
        const MacroRoot made = macroHostRoot(host.use, host.line, *account);
        // Without a DocumentRoot of its own it has the main server's; one
        // that cannot be read is told as none.
        const bool inherited = !made.root && made.fault == MacroRootFault::None;
        const std::optional<std::string> root = inherited          ? mainRoot
                                                : follows != nullptr ? std::optional(*follows)
                                                                     : made.root;
        served.hosts.push_back({answerPath(*account, host.use.usedIn), host.use.usedAt, host.addresses, host.name,
                                servedRoot(root, projects), inherited});
    }
    served.otherSites = std::move(chosen.otherSites);
    const std::string hostsConf = hostsConfPath(httpdConfPath);
    served.projectHostsOn = std::any_of(view.includes.begin(), view.includes.end(), [&](const auto& include) {
        return std::any_of(include.paths.begin(), include.paths.end(),
                           [&](const std::string& path) { return samePath(path, hostsConf); });
    });
    served.projectHosts = projectHostSites(view, httpdConfPath);
    return served;
}

// The configuration at `httpdConfPath` as the reading with the server's
// `account` (or none: httpd.conf alone) sees it.
ServedConfiguration readServed(const std::string& httpdConfPath, const ServerAnswer* account,
                               const ProjectList& projects) {
    const ConfigViewOutcome read = readConfigView(httpdConfPath, account);
    if (!read.read.read) {
        ServedConfiguration served;
        served.error = read.read.error;
        return served;
    }
    return servedFrom(read.view, account, localhostHostsOf(read.view, account), projects, httpdConfPath, nullptr);
}

ServerVerdict verdictOf(const ServerReply& reply) {
    ServerVerdict verdict;
    verdict.checked = reply.ran;
    verdict.timedOut = reply.timedOut;
    verdict.refused = reply.refused && !reply.timedOut;
    verdict.cannotRun = reply.cannotRun;
    if (verdict.refused) {
        verdict.lines = refusalLines(reply.lines, {});
        verdict.lines.resize(std::min(verdict.lines.size(), CONFIG_CHECK_LINES));
    }
    return verdict;
}

// Asks the server how it reads the configuration as it is, and reads it so.
void lookThroughServer(const std::string& httpdConfPath, ServerProgram& server, StackState& state) {
    const ServerReply reply = server.check(httpdConfPath, httpdConfPath, SERVER_ACCOUNT);
    state.verdict = verdictOf(reply);
    const ServerAnswer answer = reply.refused ? ServerAnswer() : parseServerAnswer(reply.lines);
    // Without the server's account, httpd.conf alone.
    const ServerAnswer* given = answer.includedFiles.empty() ? nullptr : &answer;
    state.served = readServed(httpdConfPath, given, state.projects.projects);
}

// Whether the running server started before the last change of a file it
// reads; nothing where that is not known.
std::optional<bool> restartPendingOf(const StackState& state, os::ServiceManager& manager) {
    const FoundService& service = *state.service;
    const std::string& path = state.location.path;
    // Only the server's accepted configuration, as the running one reads it, tells.
    if (service.state != os::ServiceState::Running || !state.served.read || state.verdict.refused ||
        state.verdict.timedOut || runsOtherConf(service, path)) {
        return std::nullopt;
    }
    const auto since = manager.runningSince(service.name);
    auto changed = os::modifiedAt(path);
    for (const auto& host : state.served.hosts) {
        const auto hostChanged = os::modifiedAt(host.file);
        changed = changed && hostChanged ? std::optional(std::max(*changed, *hostChanged)) : std::nullopt;
    }
    if (!since || !changed) {
        return std::nullopt;
    }
    return *changed > *since;
}

}  // namespace

ServerVerdict checkAsItIs(ServerProgram& server, const std::string& httpdConfPath) {
    return verdictOf(server.check(httpdConfPath, httpdConfPath, {}));
}

std::optional<std::string> StackState::liveProject() const {
    return served.mainRoot ? served.mainRoot->project : std::nullopt;
}

LoadedProjects loadProjectsSettled(const DataFolder& data, const SecondLook& secondLook, ProjectList recycled) {
    // A read that fails hands the list back, for the second look to reuse.
    LoadedProjects loaded = loadProjects(data, std::move(recycled));
    if (!loaded.read && secondLook) {
        secondLook([&] { loaded = loadProjects(data, std::move(loaded.projects)); });
    }
    return loaded;
}

StoredLocation loadLocationSettled(const DataFolder& data, const SecondLook& secondLook) {
    return readSettled(
        secondLook, [&data] { return loadLocation(data); }, [](const StoredLocation& read) { return !read.read; });
}

LocationCheckOutcome checkHttpdConfSettled(const std::string& path, ServerProgram& server,
                                           const SecondLook& secondLook) {
    return readSettled(
        secondLook, [&path, &server] { return checkHttpdConf(path, server); },
        [](const LocationCheckOutcome& check) { return check.result == LocationCheck::Unreadable; });
}

StackState readStackState(const DataFolder& data, os::ServiceManager& manager, ServerProgram& server,
                          const SecondLook& secondLook, StateDepth depth) {
    StackState state;
    state.projects = loadProjectsSettled(data, secondLook);
    if (!state.projects.read) {
        return state;
    }
    state.location = loadLocationSettled(data, secondLook);
    if (!state.location.read) {
        return state;
    }
    const std::string& path = state.location.path;
    state.check = checkHttpdConfSettled(path, server, secondLook);
    if (state.check.result == LocationCheck::Valid) {
        lookThroughServer(path, server, state);
    }
    if (depth == StateDepth::WithService) {
        state.service = findService(manager, server, path);
        state.restartPending = restartPendingOf(state, manager);
        const HistoryRestart last = state.service->state == os::ServiceState::Stopped ? newestRestart(data)
                                                                                         : HistoryRestart{};
        state.restartCutShort = last.begun && !last.finished;
    }
    return state;
}

StackState stateAfterSwitch(const DataFolder& data, const std::string& httpdConfPath,
                            const ConfigSwitch::ReadingBefore& before) {
    StackState state;
    state.projects = loadProjects(data);
    state.location = {true, httpdConfPath, {}};
    const ServerAnswer* account = before.account ? &*before.account : nullptr;
    state.verdict.checked = account != nullptr;
    state.served =
        servedFrom(before.view, account, before.hosts, state.projects.projects, httpdConfPath, &before.project);
    return state;
}

StackState stateAfterChange(const DataFolder& data, const std::string& httpdConfPath, const ServerAnswer* account) {
    StackState state;
    state.projects = loadProjects(data);
    state.location = {true, httpdConfPath, {}};
    // The change was checked, and the server accepted it.
    state.verdict.checked = account != nullptr;
    state.served = readServed(httpdConfPath, account, state.projects.projects);
    return state;
}

}  // namespace docroot
