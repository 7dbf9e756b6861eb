// Asking the web server's own program about a configuration: whether it
// accepts it, and how it reads it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace docroot {

inline constexpr std::chrono::milliseconds CONFIG_CHECK_LIMIT{30000};
// How many of the server's lines a refusal shows.
inline constexpr std::size_t CONFIG_CHECK_LINES = 20;
// Enough for the account of a large installation; the rest is dropped.
inline constexpr std::size_t CONFIG_CHECK_OUTPUT = 4 * 1024 * 1024;

// What the server is asked to tell beside its check: the files it read, its
// virtual hosts, and its run-time settings (the server root and the
// definitions among them).
inline const std::vector<std::string> SERVER_ACCOUNT = {"DUMP_VHOSTS", "DUMP_INCLUDES", "DUMP_RUN_CFG"};

// Where the server program lies in the standard layout: bin/ beside the
// configuration's folder. "" when that folder has no folder above it.
std::string serverProgramFor(const std::string& httpdConfPath);

struct ServerReply {
    bool ran = false;                // false: no server program there, or it could not be run
    bool refused = false;            // it ran and did not accept the configuration (or did not end in time)
    std::vector<std::string> lines;  // what it printed, standard output and error together
};

// Runs the server program at `program` (when there is one) checking the configuration file
// `file` (-t -f), with `defines` (-D) asking it to tell more.
ServerReply askServer(const std::string& program, const std::string& file, const std::vector<std::string>& defines);

}  // namespace docroot
