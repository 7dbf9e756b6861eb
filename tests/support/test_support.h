// Helpers shared by the tests: scoped temporary directories, files, a
// captured console, and running the built program.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/console.h"

namespace docroot::testing {

// Whether the tests run in the Windows build, for expectations that differ.
#ifdef _WIN32
inline constexpr bool ON_WINDOWS = true;
#else
inline constexpr bool ON_WINDOWS = false;
#endif

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end of the scope.
struct ScopedTempDir {
    fs::path path;
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
};

// A folder on tmpfs (/dev/shm) when that is another file system than the
// one `near` lies on, so that a rename between the two fails; removed with
// the value. `available` is false where there is no such file system.
struct OtherFileSystemDir {
    fs::path path;
    bool available = false;
    explicit OtherFileSystemDir(const fs::path& near);
    ~OtherFileSystemDir();
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;
};

void writeFile(const fs::path& path, std::string_view content);
std::string readFile(const fs::path& path);

// Looks at `ready` every `poll` until it holds; false when `limit` ran out.
template <typename Ready>
bool waitUntil(Ready ready, std::chrono::steady_clock::duration limit,
               std::chrono::steady_clock::duration poll = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// A console that reads `input` and collects what is said.
struct CapturedConsole {
    Console console;
    explicit CapturedConsole(std::string input);
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;
    std::string output();

private:
    // A file of its own: MinGW's tmpfile() takes names in the drive's root
    // from a count that parallel test programs share, and fails when they meet.
    fs::path file_;
};

struct RunResult {
    std::string output;
    int status = -1;
};

// The program's output as the tests compare it: on Windows with plain line
// breaks, and without the pause prompt that ends a fatal message.
std::string consoleText(const std::string& raw);

// Where the output of the program run in `workDir` collects while it runs.
fs::path outputFileOf(const fs::path& workDir);

// Runs the built program in `workDir` with `input` on its standard input.
// `env` adds NAME=VALUE settings. Unless one is given, the system bus is
// pointed at a socket that does not exist, so that no service manager of
// the machine running the tests is ever touched. `wrapper` is a command line
// put in front of the program (another user, injected faults); `program`
// replaces the built one (a copy that another user can reach).
RunResult runProgram(const fs::path& workDir, std::string_view input, const std::vector<std::string>& env = {},
                     const std::string& wrapper = {}, const fs::path& program = DOCROOT_SWITCH_EXE);

struct CommandResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;
};

// Runs the built program (or `program`) in `workDir` with the arguments
// `args` (none with a double quote, for Windows' command interpreter) and
// empty standard input; `env` as for runProgram.
CommandResult runWithArguments(const fs::path& workDir, const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {}, const std::string& wrapper = {},
                               const fs::path& program = DOCROOT_SWITCH_EXE);

// Like runProgram, but standard input comes from a shell script run in
// `workDir`; the variable OUT names the file that collects the program's
// output, so that the script can wait for a prompt before it acts. POSIX
// only: Wine's command interpreter runs the two sides of a pipe in turn.
RunResult runProgramScripted(const fs::path& workDir, std::string_view script);

}  // namespace docroot::testing
