#include "config_location/config_location.h"

#include "text/line_reader.h"
#include "text/output_file.h"
#include "text/platform.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view CONF_NAME = "httpd.conf";
constexpr std::size_t MIN_PATH_LENGTH = 12;

void storeLocation(Console& console, const std::string& location) {
    const int existing = platform::openForReading(LOCATION_FILE);
    if (existing < 0) {
        reportFatal(console,
                    "Unable to open your HTTPD Configuration file. Please close it, or re-install. [Error #5]");
    }
    platform::closeFile(existing);

    const auto tempFailed = [&console] {
        reportFatal(console,
                    "Unable to open your temporary HTTPD Configuration file. Please close it, or re-install. "
                    "[Error #6]");
    };
    OutputFile out;
    if (!createOutput(out, LOCATION_TEMP_FILE)) {
        tempFailed();
    }
    put(out, location);
    put(out, LINE_END);
    if (!finishOutput(out) || !replaceFile(LOCATION_TEMP_FILE, LOCATION_FILE)) {
        platform::removeFile(LOCATION_TEMP_FILE);
        tempFailed();
    }
}

}  // namespace

bool isValidHttpdConf(const std::string& path) {
    if (path.size() < MIN_PATH_LENGTH ||
        path.compare(path.size() - CONF_NAME.size(), CONF_NAME.size(), CONF_NAME) != 0) {
        return false;
    }
    LineReader reader;
    if (!openLineReader(reader, path)) {
        return false;
    }
    bool documentRoot = false;
    bool directory = false;
    std::string_view line;
    while (nextLine(reader, line)) {
        documentRoot = documentRoot || startsWith(line, "DocumentRoot");
        directory = directory || startsWith(line, "<Directory");
        if (documentRoot && directory) {
            return true;
        }
    }
    return false;
}

std::string askHttpdConfLocation(Console& console) {
    std::string typed;
    std::string location;
    for (;;) {
        say(console,
            "\nPlease enter the new HTTPD.CONF file location\n"
            "(i.e c:\\wamp\\bin\\apache\\Apache2.2.11\\conf\\httpd.conf):\n");
        say(console, "Location: ");
        if (!askLine(console, typed)) {
            endProcess(console, 1);
        }
        location = trim(typed);
        if (isValidHttpdConf(location)) {
            break;
        }
        say(console, "\nThe file specified is not a valid httpd.conf. Please try again.\n");
    }
    storeLocation(console, location);
    say(console, "\nHTTPD File Location Changed!\n");
    return location;
}

}  // namespace docroot
