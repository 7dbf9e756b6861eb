// The files of a switch that change besides httpd.conf, each in a temporary
// file of the data folder, and the check copies: copies of the files that
// include them, whose Include lines name the rewritten files instead, so
// that the server can check the configuration as it will be before any of
// the user's files is replaced.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apache/server_answer.h"
#include "files/atomic_file.h"
#include "files/data_folder.h"
#include "os/file.h"

namespace docroot {

// Where the server is to check the configuration as it will be, or the
// file that could not be written or read on the way.
struct CheckCopiesOutcome {
    std::string toCheck;  // empty where `error` tells what failed
    os::FileError error;
};

class ChangedFiles {
public:
    // The files are named as the server's `answer` (which must outlive this)
    // names them.
    ChangedFiles(const DataFolder& data, const ServerAnswer& answer) : data_(data), answer_(answer) {}

    // A file the answer names, as it can be opened.
    std::string absolute(const std::string& path) const { return answerPath(answer_, path); }

    // The temporary file for `file` (as the server names it); a new one the
    // first time.
    AtomicFile& add(const std::string& file);
    // Drops the files not in `kept`, whose temporary files are removed.
    void keepOnly(const std::set<std::string>& kept);
    bool empty() const { return changed_.empty(); }

    // Writes the check copies from the main file (in `mainBase`) down to each
    // changed file; tells the file the server is to check.
    CheckCopiesOutcome writeCheckCopies(const std::string& mainBase);
    // Removes the check copies' files.
    void dropCheckCopies() { copied_.clear(); }

    // The changed files, in the order they are put in place.
    template <typename File>
    void collect(std::vector<File*>& files) const {
        for (const auto& [file, out] : changed_) {
            files.push_back(out.get());
        }
    }

    // The files the server is given in the place of the user's: each
    // changed file's new content, and the check copies (`mainFile` for the
    // main one).
    void addStandIns(std::vector<StandInFile>& standIns, const std::string& mainFile) const;

private:
    std::string baseOf(const std::string& file) const;
    std::string checkPathOf(const std::string& file, const std::string& mainBase) const;
    // The Include lines of `file` that lead to a changed file, each with
    // every file it reads.
    std::map<int, std::vector<std::string>> includesToChanged(const std::string& file) const;
    // A copy of `base` (the content of `file`) whose Include lines that lead
    // to changed files name their rewritten copies instead; the file that
    // failed, if one did.
    std::optional<os::FileError> writeCheckCopy(const std::string& file, const std::string& base, AtomicFile& copy);

    DataFolder data_;
    const ServerAnswer& answer_;
    std::string main_;
    std::map<std::string, std::unique_ptr<AtomicFile>> changed_;
    std::map<std::string, std::unique_ptr<AtomicFile>> copied_;
    std::vector<StandInFile> copyStandIns_;  // the check copies', naming the file as the server does
};

}  // namespace docroot
