// Where the web server's configuration file lives: the check that a path
// names a usable one, and the dialogue that asks for and stores a new path.
#pragma once

#include <string>

#include "text/console.h"

namespace docroot {

inline constexpr const char* LOCATION_FILE = "data/httpd.cfg";
inline constexpr const char* LOCATION_TEMP_FILE = "data/httpd-out.cfg";

// True when the path ends in "httpd.conf" (and is at least 12 bytes long) and
// names a readable file with a line starting "DocumentRoot" and one starting
// "<Directory". Never prints, never fails.
bool isValidHttpdConf(const std::string& path);

// Asks until a usable path is typed, stores it in the location file and
// returns it. Fatal when the location file cannot be handled; end of input
// ends the process with status 1 and leaves the location file as it was.
std::string askHttpdConfLocation(Console& console);

}  // namespace docroot
