// The numbered list from which a project is picked.
#pragma once

#include <string_view>

#include "app/console.h"
#include "projects/projects.h"

namespace docroot {

inline constexpr int CANCEL = -1;

// Lists the projects under `prompt` and returns the zero-based index of the
// one chosen, or CANCEL (on 0, on end of input, or when the list is empty).
int chooseProject(Console& console, const ProjectList& projects, std::string_view prompt);

}  // namespace docroot
