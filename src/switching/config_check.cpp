/*
 * Finds the server program from the place of the configuration file and runs its syntax check on a
 * candidate, turning the exit into a verdict.
 */
#include "switching/config_check.h"

#include "os/file.h"
#include "os/process.h"
#include "text/text.h"

namespace docroot {

std::string serverProgramFor(const std::string& httpdConfPath) {
    const std::string path = os::absolutePath(httpdConfPath);
    const auto folderEnd = path.find_last_of(os::PATH_SEPARATORS);
    // The test for 0 also keeps folderEnd - 1 from wrapping around. /opt/web/conf/httpd.conf
    // yields /opt/web/ plus the program.
    if (folderEnd == std::string::npos || folderEnd == 0) {
        return "";
    }
    const auto aboveEnd = path.find_last_of(os::PATH_SEPARATORS, folderEnd - 1);
    if (aboveEnd == std::string::npos) {
        return "";
    }
    return path.substr(0, aboveEnd + 1).append(os::SERVER_PROGRAM);
}

ServerVerdict checkWithServer(const std::string& httpdConfPath, const std::string& candidate) {
    const std::string program = serverProgramFor(httpdConfPath);
    if (program.empty() || !os::isRegularFile(program)) {
        return {};
    }
    // The path is absolute because httpd takes a relative -f from its server root.
    const os::ProgramRun run = os::runCapturing(program, {"-t", "-f", os::absolutePath(candidate)},
                                                CONFIG_CHECK_LIMIT, CONFIG_CHECK_OUTPUT);
    // A program that cannot be run at all checks nothing.
    if (!run.started || (run.finished && run.exitCode == 0)) {
        return {};
    }
    return {true, firstLines(run.output, CONFIG_CHECK_LINES)};
}

}  // namespace docroot
