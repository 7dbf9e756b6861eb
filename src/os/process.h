// Running another program and collecting what it prints, within a time
// limit. One implementation file per platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"

namespace docroot::os {

// How the platform's programs write paths and, for the web server's
// program, where it looks for its files when its command line does not say.
enum class ProgramConvention {
    // Drive letters and both separators; the web server takes the folder of
    // its program as its server root, or the folder above where that is a
    // "bin" folder.
    Windows,
    // Paths from "/"; the web server's default server root is compiled in.
    Posix,
};
extern const ProgramConvention PROGRAM_CONVENTION;

// Where the web server's program lies, relative to the folder above its
// configuration's folder.
extern const std::string_view SERVER_PROGRAM;

struct ProgramRun {
    bool started = false;  // false: the program could not be run at all
    // Where it was not started: true when no file is there (a path of a
    // missing folder among them), false when one is that could not be run
    // (not a program, no right to run it, a path the system does not take).
    bool missing = false;
    // Where it was not started: the system's reason, for describeError().
    ErrorCode error = 0;
    bool finished = false;  // false: it was ended at the time limit
    int exitCode = -1;
    // What it wrote to standard output and standard error, in the order
    // written; at most the first `maxOutput` bytes, so that a runaway
    // program cannot fill the memory.
    std::string output;
};

// Runs `program` directly, no shell between, with `args` passed as they
// are; its standard input is empty.
// The number the system knows this process by.
long currentProcessId();

ProgramRun runCapturing(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit, std::size_t maxOutput);

// A program started apart from the tool's console and process group.
class ApartProgram {
public:
    virtual ~ApartProgram() = default;
    // Its exit status once it has ended, waiting `limit` at most; nothing
    // where it still runs then.
    virtual std::optional<int> exitStatus(std::chrono::milliseconds limit) = 0;
};

// Starts a copy of the tool's own program with `args`, apart from its
// console, so that neither a closed console window nor Ctrl-C ends it with
// the tool, and with nothing of the tool's handles. Windows ends a console
// program seconds after its window closes, whatever it holds back; elsewhere
// the tool holds the signals back itself and there is no need: nothing
// there, as where the copy could not be started.
std::unique_ptr<ApartProgram> startOwnCopyApart(const std::vector<std::string>& args);

}  // namespace docroot::os
