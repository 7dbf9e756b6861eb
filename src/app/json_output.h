// The output made for scripts (--json): one JSON document on standard
// output, rendered beside the text from the same gathered facts. The fields
// are listed in the README.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "projects/projects.h"
#include "switching/history.h"
#include "switching/status.h"

namespace docroot {

// {"projects": [{"name", "path", "live"}]}; `live` is the main DocumentRoot.
std::string projectsJson(const ProjectList& projects, const std::optional<std::string>& live);

// {"httpdConf", "usable", "documentRoot", "virtualHosts", "service"}: what
// `status` tells. Needs the projects and the location read.
std::string statusJson(const Status& status);

// {"history": [{"id", "time", "kind", "from", "to", "complete", "files"}]}, newest first.
std::string historyJson(const std::vector<HistoryEntry>& history);

}  // namespace docroot
