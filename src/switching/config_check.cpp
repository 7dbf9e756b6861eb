#include "switching/config_check.h"

#include "switching/process.h"

namespace docroot {

namespace {
#ifdef _WIN32
constexpr std::string_view SEPARATORS = "\\/";
constexpr std::string_view SERVER_PROGRAM = "\\bin\\httpd.exe";
#else
constexpr std::string_view SEPARATORS = "/";
constexpr std::string_view SERVER_PROGRAM = "/bin/httpd";
#endif
constexpr std::string_view REJECTED = "\nThe web server rejected the new configuration, so it was not applied:\n";
}  // namespace

std::string serverProgramFor(const std::string& httpdConfPath) {
    const std::string path = absolutePath(httpdConfPath);
    const auto folderEnd = path.find_last_of(SEPARATORS);
    if (folderEnd == std::string::npos || folderEnd == 0) {
        return "";
    }
    const auto aboveEnd = path.find_last_of(SEPARATORS, folderEnd - 1);
    if (aboveEnd == std::string::npos) {
        return "";
    }
    return path.substr(0, aboveEnd).append(SERVER_PROGRAM);
}

bool serverAcceptsConfig(Console& console, const std::string& httpdConfPath, const std::string& rewritten) {
    const std::string program = serverProgramFor(httpdConfPath);
    if (program.empty() || !isRegularFile(program)) {
        return true;
    }
    const ProgramRun run =
        runCapturing(program, {"-t", "-f", absolutePath(rewritten)}, CONFIG_CHECK_LIMIT, CONFIG_CHECK_LINES);
    // A program that cannot be run at all checks nothing.
    if (!run.started || (run.finished && run.exitCode == 0)) {
        return true;
    }
    std::string answer(REJECTED);
    for (const auto& line : run.lines) {
        answer.append(line).push_back('\n');
    }
    say(console, answer);
    return false;
}

}  // namespace docroot
