#include "apache/server_program.h"

#include "os/file.h"
#include "os/process.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

// Runs `program` with `args`. Only a program that is not there is passed
// over in silence; one that is there and cannot be run says why.
ServerReply runServer(const std::string& program, const std::vector<std::string>& args) {
    ServerReply reply;
    // Not started at all where there is no file: a process that could not
    // run the program is not always told from one that ran it (valgrind).
    if (program.empty() || !os::isRegularFile(program)) {
        return reply;
    }
    const os::ProgramRun run = os::runCapturing(program, args, CONFIG_CHECK_LIMIT, CONFIG_CHECK_OUTPUT);
    if (!run.started) {
        if (!run.missing) {
            std::string reason = os::reasonFor(run.error);
            if (reason.empty()) {
                reason = os::describeError(run.error);
                // The system's "not found" for a file that is there (Wine, for
                // a path of 260 characters or more) would mislead.
                if (os::isNotFound(run.error)) {
                    reason += " (although the file is there)";
                }
            }
            reply.cannotRun = os::FileError(program, run.error, reason);
        }
        return reply;
    }
    reply.ran = true;
    reply.timedOut = !run.finished;
    // An answer cut at CONFIG_CHECK_OUTPUT cannot be trusted as a whole.
    reply.refused = !run.finished || run.exitCode != 0 || run.output.size() >= CONFIG_CHECK_OUTPUT;
    reply.lines = firstLines(run.output, run.output.size() + 1);
    return reply;
}

class InstalledServerProgram final : public ServerProgram {
public:
    ServerReply check(const std::string& httpdConfPath, const std::string& file,
                      const std::vector<std::string>& defines) override {
        std::vector<std::string> args{"-t"};
        for (const auto& define : defines) {
            args.insert(args.end(), {"-D", define});
        }
        args.insert(args.end(), {"-f", os::absolutePath(file)});
        return runServer(serverProgramFor(httpdConfPath), args);
    }

    ServerReply account(const std::string& program, const std::vector<std::string>& arguments) override {
        return runServer(program, arguments);
    }
};

}  // namespace

std::string serverProgramFor(const std::string& httpdConfPath) {
    const std::string above = parentFolder(parentFolder(os::absolutePath(httpdConfPath)));
    return above.empty() ? "" : inFolder(above, os::SERVER_PROGRAM);
}

std::unique_ptr<ServerProgram> makeServerProgram() { return std::make_unique<InstalledServerProgram>(); }

}  // namespace docroot
