// Running another program and collecting what it prints, within a time
// limit. One implementation file per platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docroot::os {

// Where the web server's program lies, relative to the folder above its
// configuration's folder.
extern const std::string_view SERVER_PROGRAM;

struct ProgramRun {
    bool started = false;   // false: the program could not be run at all
    bool finished = false;  // false: it was ended at the time limit
    int exitCode = -1;
    // What it wrote to standard output and standard error, in the order
    // written; at most the first `maxOutput` bytes, so that a runaway
    // program cannot fill the memory.
    std::string output;
};

// Runs `program` directly, no shell between, with `args` passed as they
// are; its standard input is empty.
ProgramRun runCapturing(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit, std::size_t maxOutput);

}  // namespace docroot::os
