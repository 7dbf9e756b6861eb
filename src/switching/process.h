// Running another program and collecting what it prints, within a time
// limit. One implementation file per platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace docroot {

struct ProgramRun {
    bool started = false;   // false: the program could not be run at all
    bool finished = false;  // false: it was ended at the time limit
    int exitCode = -1;
    // The first lines it wrote to standard output and standard error, in
    // the order written, without their line ends.
    std::vector<std::string> lines;
};

// Runs `program` directly, no shell between, with `args` passed as they
// are; its standard input is empty. Keeps at most `maxLines` lines.
ProgramRun runCapturing(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit, std::size_t maxLines);

// True when `path` names a regular file.
bool isRegularFile(const std::string& path);

// `path` made absolute against the current directory.
std::string absolutePath(const std::string& path);

// Splits captured output into lines: LF or CR LF ends a line, and a last
// line without an end counts too. Lines past `maxLines` are dropped, and a
// line is cut at MAX_LINE_LENGTH, so that a runaway program cannot fill
// the memory.
struct LineCollector {
    static constexpr std::size_t MAX_LINE_LENGTH = 4096;
    std::size_t maxLines = 0;
    std::vector<std::string> lines;
    std::string partial;
    bool inLine = false;  // bytes of an unfinished line have been seen

    void add(const char* data, std::size_t size);
    void finish();
};

}  // namespace docroot
