// Writing a file safely: every file the tool rewrites is written in full to a
// temporary file, flushed to disk, and only then moved over the old one.
#pragma once

#include <string>
#include <string_view>

namespace docroot {

struct OutputFile {
    int fd = -1;
    bool failed = false;  // some write failed; the content is incomplete
    std::string path;
    std::string pending;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// Creates or truncates `path`. False when it cannot be created.
bool createOutput(OutputFile& file, const std::string& path);

// Buffered; a failure is remembered in `failed`.
void put(OutputFile& file, std::string_view text);

// Puts the whole content of the file at `path`. False when it cannot be read
// to its end; a failed write is remembered in `failed`, as with put.
bool putFile(OutputFile& file, const std::string& path);

// Writes what is pending, flushes the file to disk and closes it. True only
// when every step of the file's life succeeded.
bool finishOutput(OutputFile& file);

// Puts the finished temporary file `temp` in the place of `target` in one
// atomic step, keeping the target's permissions. Where the two lie on
// different file systems, the content is first copied next to the target.
// On failure `target` is left as it was and false is returned.
bool replaceFile(const std::string& temp, const std::string& target);

}  // namespace docroot
