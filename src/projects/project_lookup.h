// Finding projects of the list by what a user types or by their folder.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "projects/projects.h"

namespace docroot {

// How much of a name a user must type.
enum class NameMatch {
    Whole,            // the whole name (a deletion)
    WholeOrBeginning  // or, where no whole name matches, its beginning (a switch)
};

// The projects `typed` names, as indexes into `projects`: those whose name
// is exactly `typed`; failing that, those whose name is `typed` apart from
// letter case (sameName); failing that, where `match` allows it, those whose
// name begins with `typed` apart from letter case (nameBeginsWith). Empty
// when none does. An empty `typed` begins every name: callers refuse it.
std::vector<std::size_t> findByName(const ProjectList& projects, std::string_view typed,
                                    NameMatch match = NameMatch::WholeOrBeginning);

// True when the found projects are one: a single entry, or copies of one
// entry (the same name line and folder), which are deleted together.
bool isOneProject(const ProjectList& projects, const std::vector<std::size_t>& found);

// The entry of `projects` that is `entry`: the same name line and the same
// folder; nullptr where it has gone or changed since `entry` was read.
const Project* findEntry(const ProjectList& projects, const Project& entry);

// The first project whose folder is `folder` (see samePath), or nullptr.
const Project* findByFolder(const ProjectList& projects, std::string_view folder);

}  // namespace docroot
