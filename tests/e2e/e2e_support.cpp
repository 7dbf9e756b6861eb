#include "e2e/e2e_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace docroot::testing {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds GRACE{5000};
constexpr milliseconds START_LIMIT{10000};
// Beyond the tool's own 60-second bound on a start that is never accepted.
constexpr milliseconds TOOL_LIMIT{90000};

// A child that exits with 3 gives 3; one killed by SIGTERM (15) gives 143.
int statusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

// Ends the child if it has not ended within `limit`; the exit status, or -1
// when it had to be ended.
int reap(ChildProcess& child, milliseconds limit) {
    int waitStatus = 0;
    int result = -1;
    const bool ended = waitUntil(
        [&] {
            const pid_t done = waitpid(child.pid, &waitStatus, WNOHANG);
            if (done == child.pid) {
                result = statusOf(waitStatus);
            }
            // Zero means still running. An error (-1) also ends the wait, with no signal sent and
            // the result left at -1.
            return done != 0;
        },
        limit);
    // A status collected from here on is dropped: a child that had to be signalled gives -1 even
    // if it then exits with 0.
    if (!ended) {
        kill(child.pid, SIGTERM);
        if (!waitUntil([&] { return waitpid(child.pid, &waitStatus, WNOHANG) != 0; }, GRACE)) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &waitStatus, 0);
        }
    }
    // Once reaped, the number may be given to another process, so the destructor must not find it
    // here.
    child.pid = -1;
    return result;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        // With TERM already sent, the limit acts as a grace period: a child that ignores it gets a
        // second TERM after 5 seconds and KILL after 5 more.
        reap(*this, GRACE);
    }
}

// Only a failed fork throws. A file that can't be opened or a program that can't be executed shows
// later, as exit status 126 or 127.
void spawnProcess(ChildProcess& child, const std::vector<std::string>& argv, const SpawnSettings& settings) {
    // Everything the child needs is built before fork().
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envText.emplace_back(*entry);
    }
    envText.insert(envText.end(), settings.env.begin(), settings.env.end());
    std::vector<char*> envp;
    // Pointers are taken only once envText is complete, since growing it could move the strings
    // and leave them dangling.
    for (auto& entry : envText) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argText(argv);
    std::vector<char*> args;
    for (auto& arg : argText) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    const std::string workDir = settings.workDir.string();
    const std::string input = settings.input.string();
    const std::string output = settings.output.string();
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // A child must not outlive a test process that crashed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent pid reveals that.
        if (getppid() != parent) {
            // _exit skips the exit handlers and buffered output copied from the test process.
            _exit(126);
        }
        // Both files are opened before chdir, so relative paths start from the test's own folder,
        // not from workDir.
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0 || (!workDir.empty() && chdir(workDir.c_str()) != 0)) {
            _exit(126);
        }
        // execve searches no PATH, so the first argument must be a path; it returns only on
        // failure.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    child.pid = pid;
}

int waitForExit(ChildProcess& child, milliseconds limit) { return reap(child, limit); }

std::vector<RunningProcess> runningProcesses() {
    std::vector<RunningProcess> found;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // /proc also holds entries such as "self" and "meminfo"; process folders have all-digit
        // names.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Read plainly: a process that ends meanwhile fails the read (ESRCH).
        std::string cmdline;
        const int fd = open((entry->path() / "cmdline").c_str(), O_RDONLY);
        char chunk[4096];
        for (ssize_t got; fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0;) {
            cmdline.append(chunk, static_cast<std::size_t>(got));
        }
        if (fd >= 0) {
            close(fd);
        }
        // Kernel threads and zombies have an empty command line and are left out too.
        if (!cmdline.empty()) {
            found.push_back({static_cast<pid_t>(std::stoi(name)), std::move(cmdline)});
        }
    }
    return found;
}

bool askManagerToRestart(const std::string& busAddress, const std::string& unit) {
    // "ss" announces two string arguments, the unit and the job mode. A call still unanswered
    // after 10 seconds counts as false.
    return runCommand(
               {"/usr/bin/busctl", "--address=" + busAddress, "call", "org.freedesktop.systemd1",
                "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", "RestartUnit", "ss", unit, "replace"},
               {}, std::chrono::seconds(10)) == 0;
}

int runCommand(const std::vector<std::string>& argv, const SpawnSettings& settings, milliseconds limit) {
    ChildProcess child;
    spawnProcess(child, argv, settings);
    return waitForExit(child, limit);
}

void startPrivateBus(PrivateBus& bus, const fs::path& dir) {
    // The full path must fit a Unix socket address, 108 bytes on Linux, so `dir` has to be short.
    const fs::path socket = dir / "bus";
    const fs::path config = dir / "bus.conf";
    writeFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <listen>unix:path=" +
                  socket.string() +
                  "</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n");
    SpawnSettings settings;
    settings.output = dir / "bus.log";
    // With --nofork the daemon stays the process whose pid is kept, so ending that child ends the
    // bus.
    spawnProcess(bus.daemon,
                 {"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--nosyslog", "--config-file=" + config.string()},
                 settings);
    if (!waitUntil([&] { return fs::exists(socket); }, START_LIMIT)) {
        throw std::runtime_error("dbus-daemon did not start: " + readFile(settings.output));
    }
    bus.address = "unix:path=" + socket.string();
}

void startManagerStandIn(ManagerStandIn& manager, const PrivateBus& bus, const fs::path& dir,
                         const std::vector<std::string>& options) {
    manager.logPath = dir / "manager.log";
    // This must not exist beforehand, as the wait below asks only whether it is there.
    const fs::path ready = dir / "manager.ready";
    std::vector<std::string> argv{MANAGER_STAND_IN_EXE,     "--address", bus.address,   "--log",
                                  manager.logPath.string(), "--ready",   ready.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    SpawnSettings settings;
    settings.output = manager.logPath;
    spawnProcess(manager.process, argv, settings);
    if (!waitUntil([&] { return fs::exists(ready); }, START_LIMIT)) {
        throw std::runtime_error("the manager stand-in did not start: " + readFile(manager.logPath));
    }
}

// The process's own standard output and error go to the same file, so such lines appear among the
// events. An unreadable file gives an empty list.
std::vector<std::string> managerEvents(const ManagerStandIn& manager) {
    std::vector<std::string> events;
    std::ifstream in(manager.logPath);
    for (std::string line; std::getline(in, line);) {
        events.push_back(line);
    }
    return events;
}

ToolRun runTool(const fs::path& workDir, std::string_view input, const std::string& busAddress) {
    // Both files lie beside workDir, so runs whose folders share a parent must not overlap.
    const fs::path in = workDir.parent_path() / "tool-input.txt";
    const fs::path out = workDir.parent_path() / "tool-output.txt";
    writeFile(in, input);
    // spawnProcess appends, so without this an earlier run's output would be read again.
    writeFile(out, "");
    SpawnSettings settings{workDir, in, out, {"DBUS_SYSTEM_BUS_ADDRESS=" + busAddress}};
    const auto started = steady_clock::now();
    ChildProcess tool;
    spawnProcess(tool, {DOCROOT_SWITCH_EXE}, settings);
    ToolRun run;
    run.status = waitForExit(tool, TOOL_LIMIT);
    run.elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started);
    run.output = readFile(out);
    return run;
}

int freeLocalPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still zero here, which makes bind pick a free one; getsockname then reads it
    // back.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port");
    }
    close(fd);
    // The port is in network byte order: unconverted, 8080 would read as 36895 on a little-endian
    // machine.
    return ntohs(address.sin_port);
}

std::string httpGet(int port, const std::string& path) {
    const HttpAnswer answer = httpGetFor(port, path, "127.0.0.1");
    return answer.status == 200 ? answer.body : "";
}

}  // namespace docroot::testing
