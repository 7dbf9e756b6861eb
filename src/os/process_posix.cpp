#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include "os/process.h"

extern char** environ;

namespace docroot::os {

const std::string_view SERVER_PROGRAM = "bin/httpd";
const ProgramConvention PROGRAM_CONVENTION = ProgramConvention::Posix;

namespace {

using Clock = std::chrono::steady_clock;
// How often a program that has closed its output, or one whose output is
// held open by a child of its own, is checked for having ended.
constexpr std::chrono::milliseconds EXIT_POLL{20};

// Starts the program; 0, or the error number of the step that failed (of
// the program's exec too: posix_spawn reports that).
int spawnWithOutput(pid_t& pid, int output, const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    int failure = posix_spawn_file_actions_init(&actions);
    if (failure != 0) {
        return failure;
    }
    // The tool's own input stays with the tool. A program whose handles
    // could not be set up is not run at all.
    if ((failure = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) == 0 &&
        (failure = posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO)) == 0) {
        failure = posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    // A group of its own keeps the terminal's Ctrl-C and hang-up, which the
    // tool may be holding back until its change is done, from ending the
    // program half way.
    posix_spawnattr_t attributes;
    if (failure != 0 || (failure = posix_spawnattr_init(&attributes)) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return failure;
    }
    if ((failure = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP)) == 0 &&
        (failure = posix_spawnattr_setpgroup(&attributes, 0)) == 0) {
        failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failure;
}

// Whether nothing is at `path`: not a file, not a folder, not a link.
bool nothingAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool reaped(pid_t pid, int& status) {
    pid_t done = -1;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    return done == pid;
}

}  // namespace

ProgramRun runCapturing(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit, std::size_t maxOutput) {
    ProgramRun run;
    int pipeEnds[2];
    // pipe2 is not on every POSIX system; the tool starts no other
    // program meanwhile that could inherit the two ends.
    if (::pipe(pipeEnds) != 0) {
        run.error = errno;
        return run;
    }
    for (const int end : pipeEnds) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    pid_t pid = -1;
    run.error = spawnWithOutput(pid, pipeEnds[1], program, args);
    run.started = run.error == 0;
    ::close(pipeEnds[1]);
    if (!run.started) {
        // A program whose interpreter is missing fails with ENOENT too.
        run.missing = nothingAt(program);
        ::close(pipeEnds[0]);
        return run;
    }
    const auto keep = [&run, maxOutput](const char* data, ssize_t size) {
        run.output.append(data, std::min(static_cast<std::size_t>(size), maxOutput - run.output.size()));
    };
    const auto deadline = Clock::now() + limit;
    bool outputOpen = true;
    int status = 0;
    std::chrono::microseconds exitPause{100};
    // A large answer (tens of megabytes for a server with many hosts) is
    // read in few calls.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (reaped(pid, status)) {
            run.finished = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (!outputOpen) {
            // A program ends right after it closes its output, as a rule:
            // look again soon, then less and less often.
            ::usleep(static_cast<useconds_t>(std::min<std::chrono::microseconds>(left, exitPause).count()));
            exitPause = std::min<std::chrono::microseconds>(exitPause * 2, EXIT_POLL);
            continue;
        }
        pollfd watched{pipeEnds[0], POLLIN, 0};
        const int wait = static_cast<int>(std::min(left, EXIT_POLL).count());
        if (::poll(&watched, 1, wait) > 0) {
            const ssize_t got = ::read(pipeEnds[0], buffer.data(), buffer.size());
            if (got > 0) {
                keep(buffer.data(), got);
            } else if (got == 0 || errno != EINTR) {
                outputOpen = false;
            }
        }
    }
    // What the program wrote just before it ended.
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ssize_t got = 0;
    while (outputOpen && (got = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0) {
        keep(buffer.data(), got);
    }
    ::close(pipeEnds[0]);
    if (run.finished) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return run;
}

// The held signals keep the tool to the end of its stop and start.
std::unique_ptr<ApartProgram> startOwnCopyApart(const std::vector<std::string>& /*args*/) { return nullptr; }

long currentProcessId() { return static_cast<long>(::getpid()); }

}  // namespace docroot::os
