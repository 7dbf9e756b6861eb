// Asking the web server's own program about a configuration: whether it
// accepts it, and how it reads it. The one seam to the server's program, so
// that tests can put a stand-in in its place.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "os/file.h"

namespace docroot {

inline constexpr std::chrono::milliseconds CONFIG_CHECK_LIMIT{30000};
// How many of the server's lines a refusal shows.
inline constexpr std::size_t CONFIG_CHECK_LINES = 20;
// The server's answer is read in full: its account of 200,000 virtual hosts
// is about 25 MB. Only a program gone wrong writes this much in a check; its
// output is then cut, and the check counts as refused.
inline constexpr std::size_t CONFIG_CHECK_OUTPUT = 256 * 1024 * 1024;

// What the server is asked to tell beside its check: the files it read, its
// virtual hosts, and its run-time settings (the server root and the
// definitions among them).
inline const std::vector<std::string> SERVER_ACCOUNT = {"DUMP_VHOSTS", "DUMP_INCLUDES", "DUMP_RUN_CFG"};
// Its run-time settings alone.
inline constexpr const char* RUN_SETTINGS = "DUMP_RUN_CFG";

struct ServerReply {
    bool ran = false;                // false: no server program there, or it could not be run
    bool refused = false;            // it ran and did not accept the configuration (or did not end in time)
    std::vector<std::string> lines;  // what it printed, standard output and error together
    bool timedOut = false;           // it was ended at CONFIG_CHECK_LIMIT (refused is true too)
    // Where a program is there that could not be run (damaged, blocked, not
    // a program): its path and the reason. The path is empty otherwise.
    os::FileError cannotRun;
};

class ServerProgram {
public:
    virtual ~ServerProgram() = default;

    // Has the server program that belongs to the configuration at
    // `httpdConfPath` check the configuration file `file` (-t -f), with
    // `defines` (-D) asking it to tell more.
    virtual ServerReply check(const std::string& httpdConfPath, const std::string& file,
                              const std::vector<std::string>& defines) = 0;
    // Runs the server program `program` (a service's) with `arguments`,
    // which ask it to tell how it reads its configuration, not to serve.
    virtual ServerReply account(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Where the server program lies in the standard layout: bin/ beside the
// configuration's folder. "" when that folder has no folder above it (it is
// a root).
std::string serverProgramFor(const std::string& httpdConfPath);

// The server program of the standard layout, run directly (no shell) for at
// most CONFIG_CHECK_LIMIT; where there is none, nothing is checked. One that
// is there but cannot be run is told as such.
std::unique_ptr<ServerProgram> makeServerProgram();

}  // namespace docroot
