// The folder where the tool keeps its own files, the name of every file in
// it, and where it is found. Every operation that touches one of them is
// given this object; no other code spells a name of the folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace docroot {

class DataFolder {
public:
    // `data/` under the working folder, where the tool has always kept it.
    DataFolder() = default;
    explicit DataFolder(std::string path) : path_(std::move(path)) {}

    // A data folder looked for in each of `lookedAt` and found in none:
    // its names are those of `data` under the working folder.
    static DataFolder notFound(std::vector<std::string> lookedAt) {
        DataFolder folder;
        folder.lookedAt_ = std::move(lookedAt);
        return folder;
    }

    const std::string& path() const { return path_; }

    // The same folder, with temporary files of their own for a change that
    // runs without the writer lock (a dry run): `tag` goes into their names.
    DataFolder withTemporaryTag(std::string tag) const {
        DataFolder tagged = *this;
        tagged.tag_ = "." + std::move(tag);
        return tagged;
    }
    // False when findDataFolder found none; then lookedAt() names the folders
    // it looked in, and no file should be read or written here.
    bool found() const { return lookedAt_.empty(); }
    const std::vector<std::string>& lookedAt() const { return lookedAt_; }

    // Where httpd.conf is: one line.
    std::string locationFile() const { return in("httpd.cfg"); }
    std::string locationTemporary() const { return in("httpd-out.cfg"); }
    // The projects.
    std::string projectFile() const { return in("projects.cfg"); }
    std::string projectTemporary() const { return in("temp.cfg"); }
    // The rewritten httpd.conf before it is put in place.
    std::string configTemporary() const { return in("httpd-temp" + tag_ + ".cfg"); }
    // The rewritten virtual-host files, numbered from 1.
    std::string hostTemporary(std::size_t number) const { return numbered("httpd-vhost" + tag_ + "-", number); }
    // The copies of including files that let the server check the rewritten
    // files together, numbered from 1.
    std::string checkCopy(std::size_t number) const { return numbered("httpd-check" + tag_ + "-", number); }
    // The switches made, a folder for each, with the old bytes of the files
    // each replaced.
    std::string historyFolder() const { return in("history"); }
    // The system's hosts file with the projects' names, before it is put
    // in place.
    std::string hostsFileTemporary() const { return in("hosts-temp" + tag_ + ".cfg"); }
    // A file put back from its old bytes, before it is put in place.
    std::string restoreTemporary() const { return in("httpd-restore.cfg"); }
    // The file locked where a folder itself cannot be locked (Windows).
    std::string lockFile() const { return in("docroot-switch.lock"); }

private:
    std::string in(const std::string& name) const { return path_ + "/" + name; }
    std::string numbered(const std::string& prefix, std::size_t number) const {
        return in(prefix) + std::to_string(number) + ".cfg";
    }

    std::string path_ = "data";
    std::string tag_;
    std::vector<std::string> lookedAt_;
};

// The environment variable that names the data folder.
inline constexpr const char* DATA_FOLDER_VARIABLE = "DOCROOT_SWITCH_DATA";

// Where the tool's data folder is. Named by the user, `option` (--data DIR)
// or else `variable` (the value of DATA_FOLDER_VARIABLE, nullptr where it
// is not set): that folder and no other. Else `data` under the working
// folder, as the tool has always kept it; where that is not the tool's,
// `data` beside the program's own file `executable` (a portable install
// started from a shortcut or through PATH; empty where unknown). A folder
// is the tool's when it holds projects.cfg or httpd.cfg (a folder named
// `data` may belong to anything); where it holds only one, the other is
// told missing as always. The folder found is named in full (absolute), as
// every message names its files. Not found: DataFolder::notFound.
DataFolder findDataFolder(const std::optional<std::string>& option, const char* variable,
                          const std::string& executable);

}  // namespace docroot
