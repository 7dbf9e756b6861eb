#include "projects/project_lookup.h"

#include <algorithm>

#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

template <typename Matches>
std::vector<std::size_t> indexesWhere(const ProjectList& projects, Matches matches) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        if (matches(projects[i].name)) {
            found.push_back(i);
        }
    }
    return found;
}

bool sameEntry(const Project& one, const Project& other) {
    return one.nameLine == other.nameLine && one.src == other.src;
}

}  // namespace

std::vector<std::size_t> findByName(const ProjectList& projects, std::string_view typed, NameMatch match) {
    auto found = indexesWhere(projects, [typed](const std::string& name) { return name == typed; });
    if (found.empty()) {
        found = indexesWhere(projects, [typed](const std::string& name) { return sameName(name, typed); });
    }
    if (found.empty() && match == NameMatch::WholeOrBeginning) {
        found = indexesWhere(projects, [typed](const std::string& name) { return nameBeginsWith(name, typed); });
    }
    return found;
}

bool isOneProject(const ProjectList& projects, const std::vector<std::size_t>& found) {
    return !found.empty() && std::all_of(found.begin(), found.end(), [&](std::size_t i) {
        return sameEntry(projects[i], projects[found.front()]);
    });
}

const Project* findEntry(const ProjectList& projects, const Project& entry) {
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [&entry](const Project& project) { return sameEntry(project, entry); });
    return found == projects.end() ? nullptr : &*found;
}

const Project* findByFolder(const ProjectList& projects, std::string_view folder) {
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [folder](const Project& project) { return samePath(project.src, folder); });
    return found == projects.end() ? nullptr : &*found;
}

}  // namespace docroot
