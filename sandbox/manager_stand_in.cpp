// A stand-in for systemd's manager object on a private bus, serving the one
// unit the tool restarts, "wampapache.service" (or, with --unit, another
// name). It follows systemd's job rules as far as the tool meets them
// (checked against systemd 252):
// - Every unit's object answers at the path systemd gives its name
//   ("/org/freedesktop/systemd1/unit/wampapache_2eservice"), also that of a
//   unit it does not serve, with the load state "not-found"; job requests
//   for such a unit fail with NoSuchUnit. GetAll with an empty interface
//   name gives the properties of every interface, as `systemctl show` asks.
// - StopUnit installs a stop job; the job first waits in the queue, then
//   runs; the unit has no job again once it is inactive.
// - StartUnit with mode "replace" drops a stop job that is still waiting,
//   after which the start finds the unit active and has nothing to do; a
//   start that arrives while the stop runs is queued behind it.
// - A start that conflicts with an irreversible job is refused with
//   TransactionIsDestructive.
// - A start job runs while the unit is "activating"; the unit is "active"
//   after it, or "failed" when the start failed.
// - RestartUnit installs one job that stops the unit, where it runs, and
//   then starts it; it runs to its end whatever becomes of the caller.
// - ReloadUnit runs the unit's reload command, where it has one, while the
//   unit stays active; systemd keeps it active also where the command
//   fails, and records the command's run in ExecReload. A unit that is not
//   active refuses the reload (UnitInactive), one without a reload command
//   too (JobTypeNotApplicable).
// - GetUnitProcesses lists the processes of the unit's control group: here
//   every process below the stand-in (the server and its workers).
// - A unit whose main process ends on its own is failed.
// - A masked unit (--load-state masked) refuses starts and restarts with
//   UnitMasked, and its ExecStart is empty: systemd reads nothing of the
//   unit file of a masked unit.
// - ExecStart and ExecReload (interface org.freedesktop.systemd1.Service)
//   are arrays of (path, argv, ignore-failure, four timestamps, pid, code,
//   status); here one entry each, ExecStart's with the run-time fields 0,
//   ExecReload's with the start and end (realtime, monotonic), the pid and
//   the end (CLD_EXITED and the exit status) of its last run. Without a
//   reload command ExecReload is empty. ActiveEnterTimestamp is the realtime
//   in microseconds when the unit last became active, 0 if never.
// With --other-unit a second unit is loaded and active (--other-inactive:
// inactive) but does nothing: every job asked of it is logged as "other: "
// and the method's name.
// With --apache-conf the unit is a real Apache HTTP Server: starting runs
// `apache2 -f CONF -k start`, which is its ExecStart too, stopping
// `apache2 -f CONF -k stop` and waits for its process to end, and its
// reload (ExecReload `/bin/kill -USR1 $MAINPID`, unless --no-reload) sends
// SIGUSR1 to the server's parent, Apache's graceful restart. As systemd
// ends what is left in a unit's control group, every process of the unit
// still there after a stop, a failed start or at the stand-in's own end is
// ended (SIGTERM, then SIGKILL); a failure, and what had to be ended, is
// reported. Otherwise the words of --exec-start (and --other-exec-start), one
// per option, the program first, make up the ExecStart, and those of
// --exec-reload the reload command, which is run. Every call and every
// change of state is appended to the log file; reports, but for those of
// the first start, also go to standard error where that is not the log (the
// sandbox's terminal).
// The end-to-end tests run it, and so does the sandbox (sandbox/start).
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* UNIT_PATH_PREFIX = "/org/freedesktop/systemd1/unit";
constexpr const char* APACHE = "/usr/sbin/apache2";
constexpr std::uint64_t USEC_PER_MSEC = 1000;
constexpr std::uint64_t POLL_MS = 20;
constexpr std::chrono::seconds APACHE_LIMIT{10};
// How long the unit's processes get to end on SIGTERM before SIGKILL. The
// server ends its workers at once; workers whose server has gone never heed
// SIGTERM.
constexpr std::chrono::seconds END_GRACE{3};
// At most this many lines of a failed command's output go with its report.
constexpr std::size_t REPORTED_LINES = 10;

struct Options {
    std::string address;
    std::string logPath;
    std::string readyPath;
    std::string unitName = "wampapache.service";
    std::string otherUnit;  // empty: none
    std::string loadState = "loaded";
    bool readsRefused = false;  // the units' properties are refused, as to a caller without the right
    bool startsActive = true;
    std::string startError;     // every StartUnit is refused with this error
    std::uint64_t queueMs = 0;  // how long a stop job waits before it runs
    std::uint64_t stopMs = 0;   // how long a running stop takes (without Apache)
    std::uint64_t busyMs = 0;   // how long after the first job request an irreversible job blocks starts
    std::uint64_t startMs = 0;  // how long a requested start takes
    bool startFails = false;    // every requested start fails
    bool hidesActiveState = false;
    bool hidesExecStart = false;
    std::vector<std::string> execStart;  // the program, then its arguments
    std::vector<std::string> execReload;  // the same; empty: none
    bool noReload = false;                // a server's unit without a reload command
    std::vector<std::string> otherExecStart;
    bool otherActive = true;
    std::uint64_t lifetimeMs = 300000;
    std::string apacheConf;  // the server's pid file is this path with ".pid" added
};

enum class Job { None, StopWaiting, StopRunning, StartRunning };

// Where a command last ran, as ExecStart and ExecReload tell it: the start
// and end times (realtime, then monotonic), the pid and how it ended.
struct CommandRun {
    std::uint64_t start = 0, startMonotonic = 0, end = 0, endMonotonic = 0;
    std::uint32_t pid = 0;
    int code = 0;
    int status = 0;
};

struct Manager;
using Step = void (*)(Manager&);

struct Manager {
    Options options;
    sd_event* event = nullptr;
    sd_event_source* timer = nullptr;
    Step pending = nullptr;
    std::FILE* log = nullptr;
    bool active = false;
    bool failed = false;
    Job job = Job::None;
    bool startQueued = false;
    std::uint32_t jobId = 0;
    bool jobRequested = false;
    std::chrono::steady_clock::time_point busyUntil{};
    std::chrono::steady_clock::time_point stopDeadline{};
    pid_t apachePid = -1;
    std::uint64_t activeSince = 0;  // realtime microseconds; 0: never active
    CommandRun lastReload;  // of the reload command
    std::uint64_t otherActiveSince = 0;
    // Reports go to standard error too once the unit's first start is over:
    // whoever started the stand-in reads how that one went in the log.
    bool reportsOnStderr = false;
};

void note(Manager& manager, const std::string& line) {
    std::fprintf(manager.log, "%s\n", line.c_str());
    std::fflush(manager.log);
}

// Standard error is the log itself where both were opened on one file (the
// tests), so that a report is logged once.
bool stderrIsTheLog(const Manager& manager) {
    struct stat log {};
    struct stat err {};
    return fstat(fileno(manager.log), &log) == 0 && fstat(STDERR_FILENO, &err) == 0 && log.st_dev == err.st_dev &&
           log.st_ino == err.st_ino;
}

// A failure, and what had to be ended, said where the user sees it: the
// headline in the log, and with `details` (what the failed command printed)
// on standard error once reportsOnStderr.
void report(Manager& manager, const std::string& headline, const std::vector<std::string>& details) {
    const std::string unit = manager.options.unitName.substr(0, manager.options.unitName.rfind(".service"));
    note(manager, unit + ": " + headline);
    if (!manager.reportsOnStderr || stderrIsTheLog(manager)) {
        return;
    }
    // On a line of its own: the menus' prompt may be waiting on the terminal.
    std::string text = "\n" + unit + ": " + headline + "\n";
    for (const auto& line : details) {
        text += "  " + line + "\n";
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

std::uint64_t realtimeMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

std::string jobPath(std::uint32_t id) { return "/org/freedesktop/systemd1/job/" + std::to_string(id); }

// What a command did: `failure` is "" when it exited with status 0, else
// what became of it ("exited 1"); `output` then its last lines. `code` and
// `status` tell its end as waitid does (CLD_EXITED and the exit status, or
// CLD_KILLED and the signal).
struct CommandOutcome {
    std::string failure;
    std::vector<std::string> output;
    int code = CLD_EXITED;
    int status = 0;
};

// The last lines of the log from byte `from` on: what a command wrote there.
std::vector<std::string> logLinesSince(const Manager& manager, off_t from) {
    std::ifstream in(manager.options.logPath);
    in.seekg(from);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    if (lines.size() > REPORTED_LINES) {
        lines.erase(lines.begin(), lines.end() - static_cast<long>(REPORTED_LINES));
    }
    return lines;
}

// Runs a command with an empty signal mask, the default signal actions and
// its output in the log, and waits for it within APACHE_LIMIT.
CommandOutcome runCommand(Manager& manager, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(manager.log);
    const off_t logStart = lseek(fileno(manager.log), 0, SEEK_END);
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        dup2(fileno(manager.log), STDOUT_FILENO);
        dup2(fileno(manager.log), STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return {std::string("could not be started: ") + std::strerror(errno), {}};
    }
    const auto deadline = std::chrono::steady_clock::now() + APACHE_LIMIT;
    int status = 0;
    std::string failure;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            failure = "did not finish within " + std::to_string(APACHE_LIMIT.count()) + " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    if (failure.empty() && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        failure = "exited " + std::to_string(WEXITSTATUS(status));
    } else if (failure.empty() && WIFSIGNALED(status)) {
        failure = "was ended by signal " + std::to_string(WTERMSIG(status));
    }
    const bool killed = WIFSIGNALED(status);
    return {failure, failure.empty() ? std::vector<std::string>{} : logLinesSince(manager, logStart),
            killed ? CLD_KILLED : CLD_EXITED, killed ? WTERMSIG(status) : WEXITSTATUS(status)};
}

std::string pidFile(const Manager& manager) { return manager.options.apacheConf + ".pid"; }

pid_t readApachePid(const Manager& manager) {
    std::ifstream in(pidFile(manager));
    long pid = -1;
    return in >> pid && pid > 0 ? static_cast<pid_t>(pid) : -1;
}

// The state letter and parent of a process from /proc; false when it has gone.
bool readProcessStat(pid_t pid, char& state, pid_t& parent) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return false;
    }
    // "PID (NAME) STATE PARENT ...": the name may hold spaces and parentheses.
    const auto nameEnd = line.rfind(") ");
    if (nameEnd == std::string::npos) {
        return false;
    }
    std::istringstream fields(line.substr(nameEnd + 2));
    long parentId = 0;
    if (!(fields >> state >> parentId)) {
        return false;
    }
    parent = static_cast<pid_t>(parentId);
    return true;
}

// A process that has ended but not been reaped yet counts as gone.
bool processGone(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    return pid <= 0 || kill(pid, 0) != 0 || !readProcessStat(pid, state, parent) || state == 'Z';
}

// The living processes of the unit: every descendant of the stand-in, which
// is their subreaper, so that a server that detaches, and workers whose
// server has gone, stay below it. Children that have ended are reaped here.
std::vector<pid_t> unitProcesses() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::vector<std::pair<pid_t, pid_t>> living;  // each process and its parent
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            char state = 0;
            pid_t parent = 0;
            if (*end == '\0' && pid > 0 && readProcessStat(static_cast<pid_t>(pid), state, parent) && state != 'Z') {
                living.emplace_back(static_cast<pid_t>(pid), parent);
            }
        }
        closedir(proc);
    }
    std::vector<pid_t> found{getpid()};
    for (std::size_t at = 0; at < found.size(); ++at) {
        for (const auto& [pid, parent] : living) {
            if (parent == found[at]) {
                found.push_back(pid);
            }
        }
    }
    found.erase(found.begin());
    return found;
}

// Ends every process of the unit: SIGTERM, and SIGKILL for those still there
// after END_GRACE. How many there were; `stuck` those that outlived even
// SIGKILL for APACHE_LIMIT.
std::size_t endUnitProcesses(std::vector<pid_t>& stuck) {
    std::set<pid_t> seen;
    const auto killAt = std::chrono::steady_clock::now() + END_GRACE;
    const auto giveUpAt = killAt + APACHE_LIMIT;
    for (;;) {
        stuck = unitProcesses();
        const auto now = std::chrono::steady_clock::now();
        if (stuck.empty() || now > giveUpAt) {
            return seen.size();
        }
        for (const pid_t pid : stuck) {
            if (seen.insert(pid).second || now > killAt) {
                kill(pid, now > killAt ? SIGKILL : SIGTERM);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

// "1 remaining process", "3 remaining processes".
std::string processCount(std::size_t count, const std::string& adjective) {
    return std::to_string(count) + " " + adjective + (count == 1 ? " process" : " processes");
}

// Ends what is left of the unit after `what` ("start", "stop"), which failed
// as `failure` says ("" where it did not), and reports a failure or anything
// that had to be ended.
void endRemaining(Manager& manager, const std::string& what, const std::string& failure,
                  const std::vector<std::string>& details) {
    std::vector<pid_t> stuck;
    const std::size_t ended = endUnitProcesses(stuck);
    if (failure.empty() && ended == 0) {
        return;
    }
    std::string headline = failure.empty() ? what + " left processes behind" : what + " failed: " + failure;
    if (ended > 0) {
        headline += "; ended " + processCount(ended, "remaining");
    }
    if (!stuck.empty()) {
        headline += "; " + processCount(stuck.size(), "more") + " could not be ended";
    }
    report(manager, headline, details);
}

// The command line that sends `control` ("start", "stop") to the server.
std::vector<std::string> apacheCommand(const Manager& manager, const char* control) {
    return {APACHE, "-f", manager.options.apacheConf, "-k", control};
}

// How a report names that command.
std::string apacheCommandName(const char* control) {
    return std::string(std::strrchr(APACHE, '/') + 1) + " -k " + control;
}

// Starts the server; what failed, or "" once its process runs.
CommandOutcome startApache(Manager& manager) {
    CommandOutcome outcome = runCommand(manager, apacheCommand(manager, "start"));
    if (!outcome.failure.empty()) {
        outcome.failure = apacheCommandName("start") + " " + outcome.failure;
        return outcome;
    }
    // `-k start` returns before the server has written its pid file.
    const auto deadline = std::chrono::steady_clock::now() + APACHE_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
        manager.apachePid = readApachePid(manager);
        if (!processGone(manager.apachePid)) {
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    outcome.failure = "no server named in " + pidFile(manager) + " was running " +
                      std::to_string(APACHE_LIMIT.count()) + " s after " + apacheCommandName("start");
    return outcome;
}

// The stand-in's own end: the server is stopped while it waits.
void stopApacheNow(Manager& manager) {
    CommandOutcome outcome;
    if (manager.active) {
        const pid_t pid = readApachePid(manager);
        outcome = runCommand(manager, apacheCommand(manager, "stop"));
        const auto deadline = std::chrono::steady_clock::now() + APACHE_LIMIT;
        while (outcome.failure.empty() && !processGone(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        }
        if (!outcome.failure.empty()) {
            outcome.failure = apacheCommandName("stop") + " " + outcome.failure;
        } else if (!processGone(pid)) {
            outcome.failure = "the server did not end within " + std::to_string(APACHE_LIMIT.count()) + " s of " +
                              apacheCommandName("stop");
        }
    }
    endRemaining(manager, "stop", outcome.failure, outcome.output);
}

void startUnit(Manager& manager) {
    if (!manager.options.apacheConf.empty()) {
        const CommandOutcome outcome = startApache(manager);
        if (!outcome.failure.empty()) {
            endRemaining(manager, "start", outcome.failure, outcome.output);
        }
        manager.active = outcome.failure.empty();
    } else {
        manager.active = true;
    }
    manager.failed = !manager.active;
    if (manager.active) {
        manager.activeSince = realtimeMicroseconds();
    }
    note(manager, manager.active ? "started" : "start failed");
}

// systemd learns at once when the main process of a unit ends on its own
// (here a server that fails in its graceful restart, on a port another
// program took): the unit is failed then, and what is left of it ended. The
// server is looked at every POLL_MS while the unit is active without a job.
int watchServer(sd_event_source* source, std::uint64_t /*usec*/, void* userdata) {
    auto& manager = *static_cast<Manager*>(userdata);
    if (manager.active && manager.job == Job::None && processGone(manager.apachePid)) {
        std::vector<pid_t> stuck;
        const std::size_t ended = endUnitProcesses(stuck);
        report(manager, "the server ended" + (ended > 0 ? "; ended " + processCount(ended, "remaining") : ""), {});
        manager.active = false;
        manager.failed = true;
        note(manager, "server ended");
    }
    sd_event_source_set_time_relative(source, POLL_MS * USEC_PER_MSEC);
    return sd_event_source_set_enabled(source, SD_EVENT_ONESHOT);
}

int onTimer(sd_event_source* /*source*/, std::uint64_t /*usec*/, void* userdata) {
    auto& manager = *static_cast<Manager*>(userdata);
    manager.timer = sd_event_source_disable_unref(manager.timer);
    const Step step = manager.pending;
    manager.pending = nullptr;
    step(manager);
    return 0;
}

// One step at a time is ever pending: the stop job's next one.
void schedule(Manager& manager, std::uint64_t delayMs, Step step) {
    manager.pending = step;
    sd_event_add_time_relative(manager.event, &manager.timer, CLOCK_MONOTONIC, delayMs * USEC_PER_MSEC, 0, onTimer,
                               &manager);
}

void cancelScheduled(Manager& manager) {
    manager.timer = sd_event_source_disable_unref(manager.timer);
    manager.pending = nullptr;
}

void finishStartJob(Manager& manager) {
    manager.job = Job::None;
    if (manager.options.startFails) {
        manager.active = false;
        manager.failed = true;
        note(manager, "start failed");
    } else {
        startUnit(manager);
    }
}

// A start asked for over the bus, as opposed to the unit's first start.
void runStartJob(Manager& manager) {
    if (manager.options.startMs == 0) {
        finishStartJob(manager);
        return;
    }
    manager.job = Job::StartRunning;
    note(manager, "starting");
    schedule(manager, manager.options.startMs, finishStartJob);
}

void finishStop(Manager& manager) {
    manager.active = false;
    manager.job = Job::None;
    note(manager, "stopped");
    if (manager.startQueued) {
        manager.startQueued = false;
        runStartJob(manager);
    }
}

// The end of the server's stop, which failed as `failure` says ("" where it
// did not): the unit is failed then, as systemd leaves it.
void finishApacheStop(Manager& manager, const CommandOutcome& outcome) {
    endRemaining(manager, "stop", outcome.failure, outcome.output);
    manager.failed = !outcome.failure.empty();
    finishStop(manager);
}

void waitForApacheExit(Manager& manager) {
    if (processGone(manager.apachePid)) {
        finishApacheStop(manager, {});
    } else if (std::chrono::steady_clock::now() > manager.stopDeadline) {
        finishApacheStop(manager, {"the server did not end within " + std::to_string(APACHE_LIMIT.count()) + " s of " +
                                       apacheCommandName("stop"),
                                   {}});
    } else {
        schedule(manager, POLL_MS, waitForApacheExit);
    }
}

void runStop(Manager& manager) {
    manager.job = Job::StopRunning;
    if (!manager.active) {
        finishStop(manager);
    } else if (manager.options.apacheConf.empty()) {
        schedule(manager, manager.options.stopMs, finishStop);
    } else {
        manager.apachePid = readApachePid(manager);
        CommandOutcome outcome = runCommand(manager, apacheCommand(manager, "stop"));
        if (!outcome.failure.empty()) {
            // The server was not told to stop: it and its workers are ended here.
            outcome.failure = apacheCommandName("stop") + " " + outcome.failure;
            finishApacheStop(manager, outcome);
            return;
        }
        manager.stopDeadline = std::chrono::steady_clock::now() + APACHE_LIMIT;
        waitForApacheExit(manager);
    }
}

// Where job requests go: the served unit, the inert other one, or nowhere.
enum class Target { Served, Other, Missing };

Target targetOf(const Manager& manager, const char* unit) {
    if (manager.options.unitName == unit) {
        return Target::Served;
    }
    return !manager.options.otherUnit.empty() && manager.options.otherUnit == unit ? Target::Other : Target::Missing;
}

// The object path systemd gives the unit `unit`: below UNIT_PATH_PREFIX,
// its name with every character but the ASCII letters and digits written as
// "_" and two hex digits.
std::string unitPath(const std::string& unit) {
    std::string path = std::string(UNIT_PATH_PREFIX) + "/";
    for (const char c : unit) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            path += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "_%02x", static_cast<unsigned char>(c));
            path += escaped;
        }
    }
    return path;
}

// Reads the unit of a job request and sends it where it goes: true for the
// served unit. A reply or an error for the others is made here, in `result`.
bool servedJob(sd_bus_message* message, Manager& manager, const char* method, const char*& unit, sd_bus_error* error,
               int& result) {
    const char* mode = nullptr;  // plays no part here
    result = sd_bus_message_read(message, "ss", &unit, &mode);
    if (result < 0) {
        return false;
    }
    switch (targetOf(manager, unit)) {
        case Target::Served:
            break;
        case Target::Other:
            note(manager, std::string("other: ") + method);
            result = sd_bus_reply_method_return(message, "o", jobPath(++manager.jobId).c_str());
            return false;
        case Target::Missing:
            result = sd_bus_error_setf(error, "org.freedesktop.systemd1.NoSuchUnit", "Unit %s not found.", unit);
            return false;
    }
    if (!manager.jobRequested) {
        manager.jobRequested = true;
        manager.busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(manager.options.busyMs);
    }
    return true;
}

// A start or restart that the options refuse: the error is set in `error`.
int refusedStart(Manager& manager, const char* method, const char* unit, sd_bus_error* error) {
    if (!manager.options.startError.empty()) {
        note(manager, std::string(method) + " refused: " + manager.options.startError);
        return sd_bus_error_setf(error, manager.options.startError.c_str(), "Unit %s cannot be started.", unit);
    }
    if (std::chrono::steady_clock::now() < manager.busyUntil) {
        note(manager, std::string(method) + " refused: busy");
        return sd_bus_error_setf(error, "org.freedesktop.systemd1.TransactionIsDestructive",
                                 "Transaction for %s/%s is destructive.", unit, method);
    }
    return 0;
}

int onStopUnit(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto& manager = *static_cast<Manager*>(userdata);
    const char* unit = nullptr;
    int result = 0;
    if (!servedJob(message, manager, "stop", unit, error, result)) {
        return result;
    }
    note(manager, "stop");
    if (manager.job == Job::None) {
        ++manager.jobId;
        manager.job = Job::StopWaiting;
        manager.startQueued = false;
        schedule(manager, manager.options.queueMs, runStop);
    }
    return sd_bus_reply_method_return(message, "o", jobPath(manager.jobId).c_str());
}

int onStartUnit(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto& manager = *static_cast<Manager*>(userdata);
    const char* unit = nullptr;
    int result = 0;
    if (!servedJob(message, manager, "start", unit, error, result)) {
        return result;
    }
    if ((result = refusedStart(manager, "start", unit, error)) < 0) {
        return result;
    }
    note(manager, "start");
    ++manager.jobId;
    if (manager.job == Job::StopWaiting) {
        cancelScheduled(manager);
        manager.job = Job::None;
        note(manager, "stop dropped");
    }
    if (manager.job == Job::StopRunning) {
        manager.startQueued = true;
    } else if (manager.active) {
        note(manager, "already active");
    } else {
        runStartJob(manager);
    }
    return sd_bus_reply_method_return(message, "o", jobPath(manager.jobId).c_str());
}

int onRestartUnit(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto& manager = *static_cast<Manager*>(userdata);
    const char* unit = nullptr;
    int result = 0;
    if (!servedJob(message, manager, "restart", unit, error, result)) {
        return result;
    }
    if ((result = refusedStart(manager, "restart", unit, error)) < 0) {
        return result;
    }
    note(manager, "restart");
    ++manager.jobId;
    if (manager.job == Job::StopRunning) {
        manager.startQueued = true;
    } else if (manager.job == Job::StartRunning) {
        note(manager, "already starting");
    } else if (manager.active || manager.job == Job::StopWaiting) {
        cancelScheduled(manager);
        manager.job = Job::StopWaiting;
        manager.startQueued = true;
        schedule(manager, manager.options.queueMs, runStop);
    } else {
        runStartJob(manager);
    }
    return sd_bus_reply_method_return(message, "o", jobPath(manager.jobId).c_str());
}

// The unit's processes, as systemd lists those of its control group: the
// group, the pid and the command line; none for the other units.
int onGetUnitProcesses(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto& manager = *static_cast<Manager*>(userdata);
    const char* unit = nullptr;
    int result = sd_bus_message_read(message, "s", &unit);
    sd_bus_message* reply = nullptr;
    if (result < 0 || (result = sd_bus_message_new_method_return(message, &reply)) < 0) {
        return result;
    }
    const std::string group = "/system.slice/" + std::string(unit);
    result = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(sus)");
    const std::vector<pid_t> processes = targetOf(manager, unit) == Target::Served ? unitProcesses() : std::vector<pid_t>{};
    for (std::size_t at = 0; result >= 0 && at < processes.size(); ++at) {
        std::ifstream in("/proc/" + std::to_string(processes[at]) + "/cmdline");
        std::string commandLine;
        std::getline(in, commandLine, '\0');
        result = sd_bus_message_append(reply, "(sus)", group.c_str(), static_cast<std::uint32_t>(processes[at]),
                                       commandLine.c_str());
    }
    if (result >= 0 && (result = sd_bus_message_close_container(reply)) >= 0) {
        result = sd_bus_send(nullptr, reply, nullptr);
    }
    sd_bus_message_unref(reply);
    return result;
}

// The reload command of the served unit; none: it has none.
std::vector<std::string> reloadCommand(const Manager& manager) {
    const Options& options = manager.options;
    if (options.loadState == "masked") {
        return {};
    }
    if (options.apacheConf.empty()) {
        return options.execReload;
    }
    return options.noReload ? std::vector<std::string>{} : std::vector<std::string>{"/bin/kill", "-USR1", "$MAINPID"};
}

std::uint64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

// Runs the reload command, at once: the server's graceful restart, or the
// command given. Its run is recorded as systemd records it.
void runReload(Manager& manager) {
    CommandRun& run = manager.lastReload;
    run = {};
    run.start = realtimeMicroseconds();
    run.startMonotonic = monotonicMicroseconds();
    CommandOutcome outcome;
    if (!manager.options.apacheConf.empty()) {
        const pid_t server = readApachePid(manager);
        if (processGone(server) || kill(server, SIGUSR1) != 0) {
            outcome = {"found no server to signal", {}, CLD_EXITED, 1};
        }
        run.pid = static_cast<std::uint32_t>(server > 0 ? server : 0);
    } else {
        outcome = runCommand(manager, manager.options.execReload);
    }
    run.end = realtimeMicroseconds();
    run.endMonotonic = monotonicMicroseconds();
    run.code = outcome.code;
    run.status = outcome.status;
    if (outcome.failure.empty()) {
        note(manager, "reloaded");
    } else {
        report(manager, "reload failed: " + outcome.failure, outcome.output);
    }
}

int onReloadUnit(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    auto& manager = *static_cast<Manager*>(userdata);
    const char* unit = nullptr;
    int result = 0;
    if (!servedJob(message, manager, "reload", unit, error, result)) {
        return result;
    }
    if ((result = refusedStart(manager, "reload", unit, error)) < 0) {
        return result;
    }
    if (reloadCommand(manager).empty()) {
        note(manager, "reload refused: no reload command");
        return sd_bus_error_setf(error, "org.freedesktop.systemd1.JobTypeNotApplicable",
                                 "Job type reload is not applicable for unit %s.", unit);
    }
    if (!manager.active || manager.job != Job::None) {
        note(manager, "reload refused: not active");
        return sd_bus_error_setf(error, "org.freedesktop.systemd1.UnitInactive",
                                 "Unit %s is not active, cannot reload.", unit);
    }
    note(manager, "reload");
    ++manager.jobId;
    runReload(manager);
    return sd_bus_reply_method_return(message, "o", jobPath(manager.jobId).c_str());
}

// The properties of the unit objects: the served one reads the manager's
// state; the other is loaded, active and idle; any other is what systemd
// shows for a name without a unit file.
Target targetOfPath(const Manager& manager, const char* path) {
    if (unitPath(manager.options.unitName) == path) {
        return Target::Served;
    }
    return !manager.options.otherUnit.empty() && unitPath(manager.options.otherUnit) == path ? Target::Other
                                                                                           : Target::Missing;
}

int getLoadState(sd_bus* /*bus*/, const char* path, const char* /*interface*/, const char* /*property*/,
                 sd_bus_message* reply, void* userdata, sd_bus_error* error) {
    const auto& manager = *static_cast<Manager*>(userdata);
    // Refused, the first property refuses every look at the unit.
    if (manager.options.readsRefused) {
        return sd_bus_error_setf(error, SD_BUS_ERROR_ACCESS_DENIED, "Access denied to %s.", path);
    }
    switch (targetOfPath(manager, path)) {
        case Target::Served:
            return sd_bus_message_append(reply, "s", manager.options.loadState.c_str());
        case Target::Other:
            return sd_bus_message_append(reply, "s", "loaded");
        case Target::Missing:
            break;
    }
    return sd_bus_message_append(reply, "s", "not-found");
}

int getJob(sd_bus* /*bus*/, const char* path, const char* /*interface*/, const char* /*property*/,
           sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    const auto& manager = *static_cast<Manager*>(userdata);
    if (targetOfPath(manager, path) != Target::Served || (manager.job == Job::None && !manager.startQueued)) {
        return sd_bus_message_append(reply, "(uo)", 0u, "/");
    }
    return sd_bus_message_append(reply, "(uo)", manager.jobId, jobPath(manager.jobId).c_str());
}

int getActiveState(sd_bus* /*bus*/, const char* path, const char* /*interface*/, const char* /*property*/,
                   sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    const auto& manager = *static_cast<Manager*>(userdata);
    const Target target = targetOfPath(manager, path);
    if (target != Target::Served) {
        return sd_bus_message_append(reply, "s",
                                     target == Target::Other && manager.options.otherActive ? "active" : "inactive");
    }
    const char* state = manager.job == Job::StartRunning  ? "activating"
                        : manager.job == Job::StopRunning ? "deactivating"
                        : manager.active                  ? "active"
                        : manager.failed                  ? "failed"
                                                          : "inactive";
    return sd_bus_message_append(reply, "s", state);
}

int getActiveEnterTimestamp(sd_bus* /*bus*/, const char* path, const char* /*interface*/, const char* /*property*/,
                            sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    const auto& manager = *static_cast<Manager*>(userdata);
    const Target target = targetOfPath(manager, path);
    const std::uint64_t since = target == Target::Served  ? manager.activeSince
                                : target == Target::Other ? manager.otherActiveSince
                                                          : 0;
    return sd_bus_message_append(reply, "t", since);
}

// A property of ExecStart's type holding `command`, none where it is empty.
int appendExecCommands(sd_bus_message* reply, const std::vector<std::string>& command, const CommandRun& run) {
    int result = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(sasbttttuii)");
    if (result < 0 || command.empty()) {
        return result < 0 ? result : sd_bus_message_close_container(reply);
    }
    if ((result = sd_bus_message_open_container(reply, SD_BUS_TYPE_STRUCT, "sasbttttuii")) < 0 ||
        (result = sd_bus_message_append(reply, "s", command.front().c_str())) < 0 ||
        (result = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "s")) < 0) {
        return result;
    }
    for (const auto& word : command) {
        if ((result = sd_bus_message_append(reply, "s", word.c_str())) < 0) {
            return result;
        }
    }
    if ((result = sd_bus_message_close_container(reply)) < 0 ||
        (result = sd_bus_message_append(reply, "bttttuii", 0, run.start, run.startMonotonic, run.end,
                                        run.endMonotonic, run.pid, run.code, run.status)) < 0 ||
        (result = sd_bus_message_close_container(reply)) < 0) {
        return result;
    }
    return sd_bus_message_close_container(reply);
}

int getExecStart(sd_bus* /*bus*/, const char* path, const char* /*interface*/, const char* /*property*/,
                 sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    const auto& manager = *static_cast<Manager*>(userdata);
    const Options& options = manager.options;
    std::vector<std::string> command;
    switch (targetOfPath(manager, path)) {
        case Target::Served:
            if (options.loadState != "masked") {
                command = options.apacheConf.empty() ? options.execStart : apacheCommand(manager, "start");
            }
            break;
        case Target::Other:
            command = options.otherExecStart;
            break;
        case Target::Missing:
            break;
    }
    return appendExecCommands(reply, command, {});
}

int getExecReload(sd_bus* /*bus*/, const char* path, const char* /*interface*/, const char* /*property*/,
                  sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    const auto& manager = *static_cast<Manager*>(userdata);
    if (targetOfPath(manager, path) != Target::Served) {
        return appendExecCommands(reply, {}, {});
    }
    return appendExecCommands(reply, reloadCommand(manager), manager.lastReload);
}

const sd_bus_vtable MANAGER_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("StopUnit", "ss", "o", onStopUnit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("StartUnit", "ss", "o", onStartUnit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RestartUnit", "ss", "o", onRestartUnit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ReloadUnit", "ss", "o", onReloadUnit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetUnitProcesses", "s", "a(sus)", onGetUnitProcesses, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The flags of a property the options hide: left out of GetAll, as a
// property that a manager does not have.
std::uint64_t shownUnless(bool hidden) { return hidden ? std::uint64_t{SD_BUS_VTABLE_HIDDEN} : 0; }

// The units' interfaces, every unit's object alike.
std::vector<sd_bus_vtable> unitVtable(const Options& options) {
    return {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("LoadState", "s", getLoadState, 0, 0),
        SD_BUS_PROPERTY("Job", "(uo)", getJob, 0, 0),
        SD_BUS_PROPERTY("ActiveState", "s", getActiveState, 0, shownUnless(options.hidesActiveState)),
        SD_BUS_PROPERTY("ActiveEnterTimestamp", "t", getActiveEnterTimestamp, 0, 0),
        SD_BUS_VTABLE_END,
    };
}

std::vector<sd_bus_vtable> serviceVtable(const Options& options) {
    return {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("ExecStart", "a(sasbttttuii)", getExecStart, 0, shownUnless(options.hidesExecStart)),
        SD_BUS_PROPERTY("ExecReload", "a(sasbttttuii)", getExecReload, 0, 0),
        SD_BUS_VTABLE_END,
    };
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int index = 1; index < argc; ++index) {
        const std::string flag = argv[index];
        if (flag == "--inactive") {
            options.startsActive = false;
            continue;
        }
        if (flag == "--reads-refused") {
            options.readsRefused = true;
            continue;
        }
        if (flag == "--no-reload") {
            options.noReload = true;
            continue;
        }
        if (flag == "--start-fails") {
            options.startFails = true;
            continue;
        }
        if (flag == "--hide-active-state") {
            options.hidesActiveState = true;
            continue;
        }
        if (flag == "--hide-exec-start") {
            options.hidesExecStart = true;
            continue;
        }
        if (flag == "--other-inactive") {
            options.otherActive = false;
            continue;
        }
        if (index + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++index];
        if (flag == "--address") {
            options.address = value;
        } else if (flag == "--log") {
            options.logPath = value;
        } else if (flag == "--ready") {
            options.readyPath = value;
        } else if (flag == "--unit") {
            options.unitName = value + ".service";
        } else if (flag == "--other-unit") {
            options.otherUnit = value + ".service";
        } else if (flag == "--load-state") {
            options.loadState = value;
        } else if (flag == "--start-error") {
            options.startError = value;
        } else if (flag == "--queue-ms") {
            options.queueMs = std::stoull(value);
        } else if (flag == "--stop-ms") {
            options.stopMs = std::stoull(value);
        } else if (flag == "--start-ms") {
            options.startMs = std::stoull(value);
        } else if (flag == "--busy-ms") {
            options.busyMs = std::stoull(value);
        } else if (flag == "--lifetime-ms") {
            options.lifetimeMs = std::stoull(value);
        } else if (flag == "--apache-conf") {
            options.apacheConf = value;
        } else if (flag == "--exec-start") {
            options.execStart.push_back(value);
        } else if (flag == "--exec-reload") {
            options.execReload.push_back(value);
        } else if (flag == "--other-exec-start") {
            options.otherExecStart.push_back(value);
        } else {
            return false;
        }
    }
    if (options.loadState == "masked" && options.startError.empty()) {
        options.startError = "org.freedesktop.systemd1.UnitMasked";
    }
    return !options.address.empty() && !options.logPath.empty() && !options.readyPath.empty();
}

int fail(const char* what, int error) {
    std::fprintf(stderr, "manager_stand_in: %s: %s\n", what, std::strerror(-error));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Manager manager;
    if (!parseOptions(argc, argv, manager.options)) {
        std::fprintf(stderr,
                     "usage: manager_stand_in --address BUS --log FILE --ready FILE [--unit NAME] [--other-unit NAME] "
                     "[--load-state S] "
                     "[--reads-refused] [--inactive] [--start-error NAME] [--queue-ms N] [--stop-ms N] "
                     "[--busy-ms N] [--start-ms N] [--start-fails] [--hide-active-state] [--lifetime-ms N] "
                     "[--apache-conf FILE [--no-reload] | --exec-start WORD... [--exec-reload WORD...]] "
                     "[--hide-exec-start] [--other-exec-start WORD...] [--other-inactive]\n");
        return 2;
    }
    manager.log = std::fopen(manager.options.logPath.c_str(), "a");
    if (manager.log == nullptr) {
        return fail("log", -errno);
    }
    // The signals end the event loop; they must stay blocked for it.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &endSignals, nullptr);
    // A report to a terminal or pipe that has gone must not end the stand-in.
    signal(SIGPIPE, SIG_IGN);
    // Whatever the server leaves running, detached or orphaned, stays below
    // the stand-in, where unitProcesses() finds it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    sd_bus* bus = nullptr;
    int result = sd_event_default(&manager.event);
    if (result < 0) {
        return fail("event loop", result);
    }
    sd_event_add_signal(manager.event, nullptr, SIGTERM, nullptr, nullptr);
    sd_event_add_signal(manager.event, nullptr, SIGINT, nullptr, nullptr);
    sd_event_add_time_relative(manager.event, nullptr, CLOCK_MONOTONIC, manager.options.lifetimeMs * USEC_PER_MSEC, 0,
                               nullptr, nullptr);
    if ((result = sd_bus_new(&bus)) < 0 || (result = sd_bus_set_address(bus, manager.options.address.c_str())) < 0 ||
        (result = sd_bus_set_bus_client(bus, 1)) < 0 || (result = sd_bus_start(bus)) < 0) {
        return fail("bus", result);
    }
    if ((result = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/systemd1",
                                           "org.freedesktop.systemd1.Manager", MANAGER_VTABLE, &manager)) < 0) {
        return fail("objects", result);
    }
    // Every path below the prefix answers, as every unit's does in systemd.
    const std::vector<sd_bus_vtable> unitTable = unitVtable(manager.options);
    const std::vector<sd_bus_vtable> serviceTable = serviceVtable(manager.options);
    if ((result = sd_bus_add_fallback_vtable(bus, nullptr, UNIT_PATH_PREFIX, "org.freedesktop.systemd1.Unit",
                                             unitTable.data(), nullptr, &manager)) < 0 ||
        (result = sd_bus_add_fallback_vtable(bus, nullptr, UNIT_PATH_PREFIX, "org.freedesktop.systemd1.Service",
                                             serviceTable.data(), nullptr, &manager)) < 0) {
        return fail("objects", result);
    }
    if ((result = sd_bus_attach_event(bus, manager.event, SD_EVENT_PRIORITY_NORMAL)) < 0) {
        return fail("objects", result);
    }
    if (manager.options.startsActive) {
        startUnit(manager);
    }
    if (!manager.options.apacheConf.empty()) {
        sd_event_add_time_relative(manager.event, nullptr, CLOCK_MONOTONIC, POLL_MS * USEC_PER_MSEC, 0, watchServer,
                                   &manager);
    }
    manager.reportsOnStderr = true;
    if (!manager.options.otherUnit.empty() && manager.options.otherActive) {
        manager.otherActiveSince = realtimeMicroseconds();
    }
    if ((result = sd_bus_request_name(bus, "org.freedesktop.systemd1", 0)) < 0) {
        return fail("name", result);
    }
    std::ofstream(manager.options.readyPath) << "ready\n";

    result = sd_event_loop(manager.event);
    cancelScheduled(manager);
    if (!manager.options.apacheConf.empty()) {
        stopApacheNow(manager);
    }
    sd_bus_flush_close_unref(bus);
    sd_event_unref(manager.event);
    std::fclose(manager.log);
    return result < 0 ? fail("event loop", result) : 0;
}
