// What the end-to-end tests need around the built program: child processes
// bounded in time, a private D-Bus daemon, the stand-in for systemd's
// manager on it, and a plain HTTP client for 127.0.0.1.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_get.h"
#include "support/test_support.h"

namespace docroot::testing {

// A child process; ended (TERM, then KILL) when the value goes out of
// scope, and also when the test process dies first.
struct ChildProcess {
    pid_t pid = -1;
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();
};

struct SpawnSettings {
    fs::path workDir;  // empty: the test's own
    fs::path input = "/dev/null";
    fs::path output = "/dev/null";  // standard output and standard error
    std::vector<std::string> env;   // NAME=VALUE added to the test's environment
};

void spawnProcess(ChildProcess& child, const std::vector<std::string>& argv, const SpawnSettings& settings);

// The exit status (128 + signal for a killed one), or -1 when the child was
// still running after `limit` and had to be ended.
int waitForExit(ChildProcess& child, std::chrono::milliseconds limit);

// Runs a command to its end within `limit`.
int runCommand(const std::vector<std::string>& argv, const SpawnSettings& settings, std::chrono::milliseconds limit);

// A dbus-daemon of its own, listening on a socket in `dir`.
struct PrivateBus {
    ChildProcess daemon;
    std::string address;
};

void startPrivateBus(PrivateBus& bus, const fs::path& dir);

// The stand-in for systemd's manager object, owning its name on `bus`.
struct ManagerStandIn {
    ChildProcess process;
    fs::path logPath;
};

void startManagerStandIn(ManagerStandIn& manager, const PrivateBus& bus, const fs::path& dir,
                         const std::vector<std::string>& options);

// The lines the stand-in has logged so far.
std::vector<std::string> managerEvents(const ManagerStandIn& manager);

struct ToolRun {
    std::string output;
    int status = -1;
    std::chrono::milliseconds elapsed{};
};

// Asks the service manager on the bus at `busAddress` to restart the unit
// `unit`, as an administrator would with systemctl; true once it took the job.
bool askManagerToRestart(const std::string& busAddress, const std::string& unit);

// A running process and its command line, its arguments NUL-separated.
struct RunningProcess {
    pid_t pid = 0;
    std::string commandLine;
};

// Every process running now, read plainly from /proc: one that ends while
// it is read is left out.
std::vector<RunningProcess> runningProcesses();

// Runs the built program in `workDir` with `input` on its standard input
// and its system bus at `busAddress`.
ToolRun runTool(const fs::path& workDir, std::string_view input, const std::string& busAddress);

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLocalPort();

// The body of GET `path` from 127.0.0.1:`port`, or "" with no 200 answer.
std::string httpGet(int port, const std::string& path);

}  // namespace docroot::testing
