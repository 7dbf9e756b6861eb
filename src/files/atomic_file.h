// The one way the tool writes a file: the new content goes in full to a
// temporary file, which is flushed to disk and only then moved over the old
// file in one step. The old file is never removed first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/content_hash.h"
#include "os/file.h"

namespace docroot {

class AtomicFile {
public:
    // Will replace `target`; the new content is built in `temporary`.
    AtomicFile(std::string target, std::string temporary);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates (or truncates) the temporary file, also to begin it anew.
    // False when it cannot.
    bool create();

    // Buffered; a failure is kept and reported by finish and commit.
    void write(std::string_view text);

    // Writes the whole content of the file at `path`. False when that file
    // cannot be read to its end.
    bool writeContentOf(const std::string& path);

    // Writes what is pending: the temporary file is then complete, and may
    // be read and checked before it is committed. It stays open, unflushed:
    // a file never committed costs no flush. True when every step of its
    // life succeeded.
    bool finish();

    // Finishes, flushes the temporary file to disk and closes it, then
    // moves it over the target in one step,
    // keeping the target's permissions and owner; where the two lie on
    // different file systems, through a copy beside the target. Where the
    // target is a symbolic link, the file it leads to is the one replaced.
    // On failure the target is left as it was, unless what failed was the
    // flush of its folder after the move (see `replaced`).
    bool commit();
    // Whether the target holds the new content: after a commit, also one
    // that failed only to flush the target's folder.
    bool replaced() const { return replaced_; }

    // What failed first.
    const os::FileError& error() const { return error_; }
    // The fingerprint of everything written since create.
    std::uint64_t contentHash() const { return hash_.digest(); }
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temporary_; }

private:
    void fail(const std::string& path, os::ErrorCode code);
    bool commit(bool mayCopy);
    void writePending();
    void writeOut(std::string_view bytes);
    bool flushAndClose();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool created_ = false;
    bool failed_ = false;
    bool finished_ = false;
    bool committed_ = false;
    bool replaced_ = false;
    std::string pending_;
    os::FileError error_;
    ContentHash hash_;
    std::uint64_t written_ = 0;      // bytes in the temporary file
    std::uint64_t writtenBack_ = 0;  // of those, whose write-back has been started
};

}  // namespace docroot
