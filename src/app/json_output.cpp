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

json nameOrNull(const Project* project) { return project != nullptr ? json(project->name) : json(nullptr); }

json rootJson(const std::optional<std::string>& root, const ProjectList& projects) {
    if (!root) {
        return nullptr;
    }
    return {{"path", *root}, {"project", nameOrNull(findByFolder(projects, *root))}};
}

}  // namespace

std::string projectsJson(const ProjectList& projects, const std::optional<std::string>& live) {
    json list = json::array();
    for (const auto& project : projects) {
        list.push_back({{"name", project.name}, {"path", project.src}, {"live", live && samePath(project.src, *live)}});
    }
    return render({{"projects", list}});
}

std::string statusJson(const Status& status) {
    const ProjectList& projects = status.projects.projects;
    json hosts = json::array();
    for (const auto& host : status.hosts) {
        // The first address of its head: "*:80", "127.0.0.1:8080", "*".
        const std::string first = host.addresses.empty() ? std::string() : host.addresses.front();
        const auto listen = parseListen(first);
        hosts.push_back({{"file", host.file},
                         {"line", host.line},
                         {"address", listen ? listen->address : first.substr(0, first.rfind(":*"))},
                         {"port", listen ? json(listen->port) : json(nullptr)},
                         {"name", host.name.empty() ? json(nullptr) : json(host.name)},
                         {"documentRoot", rootJson(host.root, projects)},
                         {"inherited", host.inherited}});
    }
    json document = {
        {"httpdConf", status.location.path},
        {"usable", status.check.result == LocationCheck::Valid},
        {"documentRoot", status.root.read ? rootJson(status.root.root, projects) : json(nullptr)},
        {"virtualHosts", hosts},
        {"service", nullptr},
        {"restartPending", status.restartPending ? json(*status.restartPending) : json(nullptr)},
    };
    if (status.service) {
        document["service"] = {{"name", status.service->name}, {"state", stateName(status.service->state)}};
    }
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
                        {"kind", entry.label.kind == HistoryKind::Undo ? "undo" : "switch"},
                        {"from", entry.label.from},
                        {"to", entry.label.to},
                        {"complete", entry.state == HistoryState::Done},
                        {"files", files}});
    }
    return render({{"history", list}});
}

}  // namespace docroot
