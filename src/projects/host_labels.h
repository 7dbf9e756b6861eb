// The host name under .localhost at which each project is served, made
// from its name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "projects/projects.h"

namespace docroot {

// The domain every project's host name ends in: browsers take each name
// under it for this machine without a hosts file (RFC 6761).
inline constexpr std::string_view LOCAL_DOMAIN = ".localhost";
// The longest label a host name may hold (RFC 1035).
inline constexpr std::size_t MAX_LABEL = 63;

// The label of each project, in the list's order: its name in lower case,
// each run of characters other than letters and digits one '-', none at
// either end; letters beyond ASCII go through IDNA ("Café" is
// "xn--caf-dma"). A label that an earlier project has taken gets "-2",
// "-3" and so on; a name without a letter or digit counts as "project"
// taken. Each is at most MAX_LABEL characters, shortened from its end.
std::vector<std::string> hostLabels(const ProjectList& projects);

// "LABEL.localhost".
std::string localHostName(std::string_view label);

}  // namespace docroot
