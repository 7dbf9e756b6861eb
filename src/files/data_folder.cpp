#include "files/data_folder.h"

#include <algorithm>

#include "os/file.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

// True when something stands at `path`, or may: a name that cannot be
// looked at (no right to) is not taken for a missing one.
bool mayExist(const std::string& path) {
    if (os::isRegularFile(path)) {
        return true;
    }
    const os::Result<> folder = os::checkFolder(path);
    return folder.ok() || !os::isNotFound(folder.error);
}

bool holdsDataFiles(const DataFolder& folder) {
    return mayExist(folder.projectFile()) || mayExist(folder.locationFile());
}

}  // namespace

DataFolder findDataFolder(const std::optional<std::string>& option, const char* variable,
                          const std::string& executable) {
    std::vector<std::string> candidates;
    // A value set in cmd.exe with `set NAME="C:\x"` keeps its quotes.
    const std::string named = option ? *option : std::string(typedPath(variable != nullptr ? variable : ""));
    if (!named.empty()) {
        candidates.push_back(named);
    } else {
        candidates.emplace_back("data");
        const std::string programFolder = parentFolder(executable);
        if (!programFolder.empty()) {
            candidates.push_back(inFolder(programFolder, "data"));
        }
    }
    std::vector<std::string> lookedAt;
    for (const auto& candidate : candidates) {
        // In full, so that every message names the file wherever the tool
        // was started.
        const std::string absolute = os::absolutePath(candidate);
        DataFolder folder(absolute);
        if (holdsDataFiles(folder)) {
            return folder;
        }
        // Started in the program's own folder, both are one.
        if (std::none_of(lookedAt.begin(), lookedAt.end(),
                         [&absolute](const std::string& seen) { return samePath(seen, absolute); })) {
            lookedAt.push_back(absolute);
        }
    }
    return DataFolder::notFound(std::move(lookedAt));
}

}  // namespace docroot
