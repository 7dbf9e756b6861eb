// Letting the web server itself check a rewritten configuration before it
// replaces the working one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace docroot {

inline constexpr std::chrono::milliseconds CONFIG_CHECK_LIMIT{30000};
inline constexpr std::size_t CONFIG_CHECK_LINES = 20;
// More than the check's lines can hold; the rest of the output is dropped.
inline constexpr std::size_t CONFIG_CHECK_OUTPUT = 1024 * 1024;

// Where the server program lies in the standard layout: bin/ beside the
// configuration's folder. "" when that folder has no folder above it.
std::string serverProgramFor(const std::string& httpdConfPath);

struct ServerVerdict {
    // The server refused the file; false also when there is no server
    // program to ask, or it could not be run.
    bool refused = false;
    std::vector<std::string> lines;  // the server's first lines, when refused
};

// Runs the server's own check (-t -f) on the file `candidate`, the rewritten
// configuration of the one at `httpdConfPath`.
ServerVerdict checkWithServer(const std::string& httpdConfPath, const std::string& candidate);

}  // namespace docroot
