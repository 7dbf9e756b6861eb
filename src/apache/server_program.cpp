#include "apache/server_program.h"

#include "os/file.h"
#include "os/process.h"
#include "text/text.h"

namespace docroot {

namespace {

class InstalledServerProgram final : public ServerProgram {
public:
    ServerReply check(const std::string& httpdConfPath, const std::string& file,
                      const std::vector<std::string>& defines) override {
        ServerReply reply;
        const std::string program = serverProgramFor(httpdConfPath);
        if (program.empty() || !os::isRegularFile(program)) {
            return reply;
        }
        std::vector<std::string> args{"-t"};
        for (const auto& define : defines) {
            args.insert(args.end(), {"-D", define});
        }
        args.insert(args.end(), {"-f", os::absolutePath(file)});
        const os::ProgramRun run = os::runCapturing(program, args, CONFIG_CHECK_LIMIT, CONFIG_CHECK_OUTPUT);
        // A program that cannot be run at all checks nothing.
        reply.ran = run.started;
        reply.timedOut = run.started && !run.finished;
        reply.refused =
            run.started && (!run.finished || run.exitCode != 0 || run.output.size() >= CONFIG_CHECK_OUTPUT);
        reply.lines = firstLines(run.output, run.output.size() + 1);
        return reply;
    }
};

}  // namespace

std::string serverProgramFor(const std::string& httpdConfPath) {
    const std::string path = os::absolutePath(httpdConfPath);
    const auto folderEnd = path.find_last_of(os::PATH_SEPARATORS);
    if (folderEnd == std::string::npos || folderEnd == 0) {
        return "";
    }
    const auto aboveEnd = path.find_last_of(os::PATH_SEPARATORS, folderEnd - 1);
    if (aboveEnd == std::string::npos) {
        return "";
    }
    return path.substr(0, aboveEnd + 1).append(os::SERVER_PROGRAM);
}

std::unique_ptr<ServerProgram> makeServerProgram() { return std::make_unique<InstalledServerProgram>(); }

}  // namespace docroot
