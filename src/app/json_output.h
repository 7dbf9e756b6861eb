// The output made for scripts (--json): one JSON document on standard
// output, rendered beside the text from the same gathered facts. The fields
// are listed in the README.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "projects/projects.h"
#include "switching/history.h"
#include "app/outcome_reports.h"
#include "switching/project_hosts.h"
#include "switching/restart.h"
#include "switching/stack_state.h"

namespace docroot {

// {"projects": [{"name", "path", "live"}]}; `live` is the main DocumentRoot.
// Where `urls` holds one for each project (hosts are on), each gains "url":
// that one, or null for "".
std::string projectsJson(const ProjectList& projects, const std::optional<std::string>& live,
                         const std::vector<std::string>& urls = {});

// {"enabled", "hosts": [{"name", "host", "path", "urls"}]}: what `hosts` tells.
std::string projectHostsJson(const ProjectHostsState& hosts);

// {"httpdConf", "usable", "documentRoot", "virtualHosts", "service",
// "restartPending"}: what `status` tells. Needs the projects and the
// location read.
std::string statusJson(const StackState& state);

// {"kind", "from", "to", "documentRoot", "virtualHosts", "otherSites",
// "files", "restart"}: what a switch or an undo did, and how its restart
// ended (null where it did not come to one).
std::string changeJson(const ChangeDone& change, const std::optional<RestartOutcome>& restart);

// {"history": [{"id", "time", "kind", "from", "to", "complete", "files"}]}, newest first.
std::string historyJson(const std::vector<HistoryEntry>& history);

}  // namespace docroot
