#include "app/json_output.h"

#include <nlohmann/json.hpp>

#include "apache/config_view.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "projects/project_lookup.h"
#include "text/text.h"

namespace docroot {

namespace {

using nlohmann::json;

// Text that is not UTF-8 (a legacy name) is shown with U+FFFD in its place
// rather than ending the output.
std::string render(const json& document) { return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

json rootJson(const std::optional<ServedRoot>& root) {
    if (!root) {
        return nullptr;
    }
    return {{"path", root->path}, {"project", root->project ? json(*root->project) : json(nullptr)}};
}

json hostsJson(const std::vector<LocalhostSite>& hosts) {
    json list = json::array();
    for (const auto& host : hosts) {
        // The first address of its head: "*:80", "127.0.0.1:8080", "*".
        const std::string first = host.addresses.empty() ? std::string() : host.addresses.front();
        const auto listen = parseListen(first);
        list.push_back({{"file", host.file},
                        {"line", host.line},
                        {"address", listen ? listen->address : first.substr(0, first.rfind(":*"))},
                        {"port", listen ? json(listen->port) : json(nullptr)},
                        {"name", host.name.empty() ? json(nullptr) : json(host.name)},
                        {"documentRoot", rootJson(host.root)},
                        {"inherited", host.inherited}});
    }
    return list;
}

std::string_view kindName(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Undo:
            return "undo";
        case HistoryKind::Hosts:
            return "hosts";
        case HistoryKind::Switch:
            break;
    }
    return "switch";
}

json otherSitesJson(const std::vector<OtherSiteHost>& sites) {
    json list = json::array();
    for (const auto& site : sites) {
        list.push_back({{"port", site.place.port}, {"name", site.name}, {"file", site.file}, {"line", site.line}});
    }
    return list;
}

json nameOrNull(const std::optional<std::string_view>& name) { return name ? json(*name) : json(nullptr); }

// The restart after a change, where one was recorded.
json restartJson(const HistoryRestart& restart) {
    if (!restart.begun) {
        return nullptr;
    }
    return {{"way", nameOrNull(wayName(restart.way))}, {"finished", restart.finished}};
}

}  // namespace

std::string projectsJson(const ProjectList& projects, const std::optional<std::string>& live,
                         const std::vector<std::string>& urls) {
    json list = json::array();
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& project = projects[i];
        list.push_back({{"name", project.name}, {"path", project.src}, {"live", live && samePath(project.src, *live)}});
        if (urls.size() == projects.size()) {
            list.back()["url"] = urls[i].empty() ? json(nullptr) : json(urls[i]);
        }
    }
    return render({{"projects", list}});
}

std::string projectHostsJson(const ProjectHostsState& hosts) {
    json list = json::array();
    for (const auto& host : hosts.hosts) {
        list.push_back({{"name", host.name}, {"host", host.host}, {"path", host.path}, {"urls", host.urls}});
    }
    return render({{"enabled", hosts.on}, {"hosts", list}});
}

std::string statusJson(const StackState& state) {
    json document = {
        {"httpdConf", state.location.path},
        {"usable", state.check.result == LocationCheck::Valid},
        {"documentRoot", state.served.read ? rootJson(state.served.mainRoot) : json(nullptr)},
        {"virtualHosts", hostsJson(state.served.hosts)},
        {"service", nullptr},
        {"restartPending", state.restartPending ? json(*state.restartPending) : json(nullptr)},
    };
    if (state.service) {
        document["service"] = {{"name", state.service->name}, {"state", stateName(state.service->state)}};
    }
    return render(document);
}

std::string changeJson(const ChangeDone& change, const std::optional<RestartOutcome>& restart) {
    json files = json::array();
    for (const auto& file : change.files) {
        files.push_back(file);
    }
    const std::optional<ServedRoot>& now = change.after.served.mainRoot;
    json document = {
        {"kind", kindName(change.kind)},
        {"from", change.from},
        {"to", now ? json(now->project.value_or(now->path)) : json(nullptr)},
        {"documentRoot", rootJson(now)},
        {"virtualHosts", hostsJson(change.after.served.hosts)},
        {"otherSites", otherSitesJson(change.after.served.otherSites)},
        {"files", files},
        {"restart", restart ? json(restartName(*restart)) : json(nullptr)},
        {"restartWay", nameOrNull(restart ? wayName(restart->way) : std::nullopt)},
    };
    return render(document);
}

std::string historyJson(const std::vector<HistoryEntry>& history) {
    json list = json::array();
    for (const auto& entry : history) {
        json files = json::array();
        for (const auto& file : entry.files) {
            files.push_back(file.target);
        }
        list.push_back({{"id", entry.id},
                        {"time", replaceAll(entry.time, " ", "T") + "Z"},
                        {"kind", kindName(entry.label.kind)},
                        {"from", entry.label.from},
                        {"to", entry.label.to},
                        {"complete", entry.state == HistoryState::Done},
                        {"files", files},
                        {"restart", restartJson(entry.restart)}});
    }
    return render({{"history", list}});
}

}  // namespace docroot
