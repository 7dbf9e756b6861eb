// The project list: the project file's format, its loader, and the two
// operations that add and remove entries.
#pragma once

#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/data_folder.h"
#include "os/file.h"
#include "text/line_reader.h"

namespace docroot {

inline constexpr const char* PROJECT_NAME_TAG = "{PROJECT_NAME}";
inline constexpr const char* PROJECT_SRC_TAG = "{PROJECT_SRC}";

// Text in UTF-8: lines stored in the machine's legacy code page are converted.
struct Project {
    std::string name;      // shown in the chooser
    std::string src;       // the web directory written into httpd.conf
    std::string nameLine;  // the name line as stored, to find the entry again
};

using ProjectList = std::vector<Project>;

// Entries are a name line directly followed by a source line; everything
// else is skipped. A list of an earlier load may be handed in as `recycled`:
// its content is replaced, and its storage reused, which spares a long list
// most of its allocations.
ProjectList parseProjects(LineReader& reader, ProjectList recycled = {});

struct LoadedProjects {
    bool read = false;  // false: the project file cannot be read
    ProjectList projects;
    os::FileError error;
};

// Reads the project file. One in UTF-16 is refused (`error.reason` says so),
// here and wherever the file is read or rewritten. Where the file cannot be
// opened (another program holds it, say), `projects` is `recycled` as it was.
LoadedProjects loadProjects(const DataFolder& data, ProjectList recycled = {});

// What adding or deleting did: `done`, or the file that failed and why.
struct ProjectFileOutcome {
    bool done = true;
    os::FileError error;
};

// Adds the entry at the end of the file, which is replaced as a whole, in
// UTF-8 throughout.
ProjectFileOutcome addProject(const DataFolder& data, const std::string& name, const std::string& src);
// The same file, written into `out` (created and finished) and not put in
// place: for a change that puts it in place with other files.
ProjectFileOutcome writeWithProjectAdded(const DataFolder& data, const std::string& name, const std::string& src,
                                         AtomicFile& out);

// Rewrites the project file without every entry whose name line equals
// `project.nameLine`, pairing lines into entries exactly as the loader does:
// every line of other entries stays, and so does every line that belongs to
// no entry, but for empty ones.
ProjectFileOutcome deleteProject(const DataFolder& data, const Project& project);
// The same file, written into `out` and not put in place.
ProjectFileOutcome writeWithoutProject(const DataFolder& data, const Project& project, AtomicFile& out);

}  // namespace docroot
