#include "switching/rewrite.h"

#include "config_location/config_location.h"
#include "switching/restart.h"
#include "text/platform.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view DOCUMENT_ROOT = "DocumentRoot";
constexpr std::string_view DIRECTORY_QUOTED = "<Directory \"";
constexpr std::string_view DIRECTORY_ROOT = "<Directory />";
constexpr std::string_view DIRECTORY_CGI = "<Directory \"cgi-bin\">";

constexpr std::string_view ERROR_READ = "Unable to open your HTTPD file. Please close it, or re-install. [Error #7]";
constexpr std::string_view ERROR_TEMP =
    "Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]";

}  // namespace

void rewriteConfig(LineReader& in, OutputFile& out, std::string_view src) {
    std::string_view line;
    while (nextLine(in, line)) {
        if (startsWith(line, DOCUMENT_ROOT)) {
            put(out, "DocumentRoot \"");
            put(out, src);
            put(out, "\"");
        } else if (line != DIRECTORY_ROOT && line != DIRECTORY_CGI && startsWith(line, DIRECTORY_QUOTED)) {
            put(out, DIRECTORY_QUOTED);
            put(out, src);
            put(out, "\">");
        } else {
            put(out, line);
        }
        put(out, LINE_END);
    }
}

void switchProject(Console& console, std::string& httpdConfPath, const Project& project, ServiceManager& manager) {
    if (!isValidHttpdConf(httpdConfPath)) {
        say(console, "\nYour HTTPD File was not found. Please specify a new one:\n");
        httpdConfPath = askHttpdConfLocation(console);
    }
    LineReader in;
    if (!openLineReader(in, httpdConfPath)) {
        reportFatal(console, ERROR_READ);
    }
    OutputFile out;
    if (!createOutput(out, CONFIG_TEMP_FILE)) {
        reportFatal(console, ERROR_TEMP);
    }
    rewriteConfig(in, out, project.src);
    const bool written = finishOutput(out);
    // Until the replacement succeeds the configuration file is untouched.
    if (in.failed || !written || !replaceFile(CONFIG_TEMP_FILE, httpdConfPath)) {
        platform::removeFile(CONFIG_TEMP_FILE);
        reportFatal(console, in.failed ? ERROR_READ : ERROR_TEMP);
    }
    say(console, "\nHTTPD Modified! Project switched.\n");
    say(console, "\nRestarting WAMP Service, please wait...\n");
    restartService(console, manager, systemClock());
}

}  // namespace docroot
