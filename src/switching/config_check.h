// Letting the web server itself check a rewritten configuration before it
// replaces the working one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "text/console.h"

namespace docroot {

inline constexpr std::chrono::milliseconds CONFIG_CHECK_LIMIT{30000};
inline constexpr std::size_t CONFIG_CHECK_LINES = 20;

// Where the server program lies in the standard layout: bin/ beside the
// configuration's folder. "" when that folder has no folder above it.
std::string serverProgramFor(const std::string& httpdConfPath);

// Runs the server's own check (-t -f) on the file `rewritten`. True when it
// may replace the configuration: the server accepted it, or there is no
// server program to ask. Otherwise shows the server's answer.
bool serverAcceptsConfig(Console& console, const std::string& httpdConfPath, const std::string& rewritten);

}  // namespace docroot
