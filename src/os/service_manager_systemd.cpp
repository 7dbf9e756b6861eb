// systemd over D-Bus. The bus is found the standard way, so that
// DBUS_SYSTEM_BUS_ADDRESS can point the tool at another bus. Each look at a
// unit is one question: GetAll of every interface of its object, at the
// path systemd names it by, as `systemctl show` asks.
#include <signal.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "os/service_manager.h"

namespace docroot::os {

namespace {

constexpr const char* DESTINATION = "org.freedesktop.systemd1";
constexpr const char* MANAGER_PATH = "/org/freedesktop/systemd1";
constexpr const char* MANAGER_INTERFACE = "org.freedesktop.systemd1.Manager";
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
constexpr std::string_view UNIT_PATH_PREFIX = "/org/freedesktop/systemd1/unit/";
// Each entry of ExecStart and ExecReload: the program's path, its argv
// (argv[0] first), whether a failure is ignored, the start and exit times
// (realtime and monotonic), the pid, and the code and status of its last
// run's end (as waitid tells them: CLD_EXITED and the exit status, or
// CLD_KILLED and the signal).
constexpr const char* EXEC_COMMANDS = "a(sasbttttuii)";
constexpr const char* EXEC_COMMAND = "(sasbttttuii)";
constexpr const char* EXEC_COMMAND_FIELDS = "sasbttttuii";
// With mode "replace" systemd refuses a job only when a conflicting job that
// may not be replaced (an irreversible one) is still queued for a unit of the
// transaction; the refusal clears once that job has finished.
constexpr const char* STILL_BUSY_ERROR = "org.freedesktop.systemd1.TransactionIsDestructive";
constexpr const char* NO_SUCH_OBJECT_ERROR = "org.freedesktop.DBus.Error.UnknownObject";

enum class UnitLookup { Found, Missing, CannotOpen };

// sd-bus stops waiting for an answer when a signal arrives (EINTR), also one
// the tool holds back to finish a switch: a state would read as unknown, and
// a job it asked for would count as refused although systemd runs it. The
// signals an interrupt comes as wait until the call has its answer.
class AnswerFirst {
public:
    AnswerFirst() {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&interrupts, signal);
        }
        pthread_sigmask(SIG_BLOCK, &interrupts, &previous_);
    }
    ~AnswerFirst() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AnswerFirst(const AnswerFirst&) = delete;
    AnswerFirst& operator=(const AnswerFirst&) = delete;

private:
    sigset_t previous_;
};

ServiceState stateOf(std::string_view active) {
    if (active == "active" || active == "reloading") {
        return ServiceState::Running;
    }
    if (active == "activating") {
        return ServiceState::Starting;  // also while waiting to be restarted
    }
    if (active == "failed" || active == "inactive" || active == "deactivating") {
        return ServiceState::Stopped;
    }
    return ServiceState::Unknown;
}

// The object path of the unit `unit`: its name with every character but the
// ASCII letters and digits written as "_" and two hex digits.
std::string unitPath(const std::string& unit) {
    constexpr std::string_view HEX = "0123456789abcdef";
    std::string path(UNIT_PATH_PREFIX);
    for (const char c : unit) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            path += c;
        } else {
            path.append(1, '_').append(1, HEX[byte >> 4]).append(1, HEX[byte & 0xF]);
        }
    }
    return path;
}

struct ExecCommand {
    std::string path;
    std::vector<std::string> argv;  // argv[0] first
    bool failureIgnored = false;
    std::uint64_t started = 0;  // realtime microseconds of its last run's start; 0: none
    int code = 0;               // 0: it has not run, or runs still
    int status = 0;

    bool succeeded() const { return code == CLD_EXITED && status == 0; }
};

// What the tool reads of a unit.
struct UnitLook {
    UnitLookup found = UnitLookup::CannotOpen;
    std::string loadState;
    std::optional<std::string> activeState;
    std::optional<std::uint32_t> job;  // the id of its job; 0 for none
    std::uint64_t activeEnter = 0;     // realtime microseconds; 0: not since boot
    std::optional<std::vector<ExecCommand>> execStart;
    std::vector<ExecCommand> execReload;
};

// One ExecStart or ExecReload value, read from inside its variant.
bool readExecCommands(sd_bus_message* reply, std::vector<ExecCommand>& commands) {
    if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, EXEC_COMMAND) < 0) {
        return false;
    }
    int entered = 0;
    while ((entered = sd_bus_message_enter_container(reply, SD_BUS_TYPE_STRUCT, EXEC_COMMAND_FIELDS)) > 0) {
        ExecCommand command;
        const char* path = nullptr;
        char** argv = nullptr;
        int ignored = 0;
        std::uint64_t times[3] = {};
        std::uint32_t pid = 0;
        bool read = sd_bus_message_read(reply, "s", &path) >= 0 && sd_bus_message_read_strv(reply, &argv) >= 0 &&
                    sd_bus_message_read(reply, "bttttuii", &ignored, &command.started, &times[0], &times[1],
                                        &times[2], &pid, &command.code, &command.status) >= 0 &&
                    sd_bus_message_exit_container(reply) >= 0;
        for (char** arg = argv; arg != nullptr && *arg != nullptr; ++arg) {
            command.argv.emplace_back(*arg);
            std::free(*arg);
        }
        std::free(argv);
        if (!read) {
            return false;
        }
        command.path = path;
        command.failureIgnored = ignored != 0;
        commands.push_back(std::move(command));
    }
    return entered == 0 && sd_bus_message_exit_container(reply) >= 0;
}

// One property of the answer to GetAll, its name read: what the tool takes
// from it, the rest passed over.
bool readProperty(sd_bus_message* reply, std::string_view name, UnitLook& look) {
    const char* text = nullptr;
    if (name == "LoadState" || name == "ActiveState") {
        if (sd_bus_message_read(reply, "v", "s", &text) < 0) {
            return false;
        }
        (name == "LoadState" ? look.loadState : look.activeState.emplace()) = text;
        return true;
    }
    if (name == "Job") {
        std::uint32_t id = 0;
        const bool read = sd_bus_message_read(reply, "v", "(uo)", &id, &text) >= 0;
        look.job = id;
        return read;
    }
    if (name == "ActiveEnterTimestamp") {
        return sd_bus_message_read(reply, "v", "t", &look.activeEnter) >= 0;
    }
    if (name == "ExecStart" || name == "ExecReload") {
        std::vector<ExecCommand>& commands = name == "ExecStart" ? look.execStart.emplace() : look.execReload;
        return sd_bus_message_enter_container(reply, SD_BUS_TYPE_VARIANT, EXEC_COMMANDS) >= 0 &&
               readExecCommands(reply, commands) && sd_bus_message_exit_container(reply) >= 0;
    }
    return sd_bus_message_skip(reply, "v") >= 0;
}

bool readProperties(sd_bus_message* reply, UnitLook& look) {
    if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "{sv}") < 0) {
        return false;
    }
    int entered = 0;
    while ((entered = sd_bus_message_enter_container(reply, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(reply, "s", &name) < 0 || !readProperty(reply, name, look) ||
            sd_bus_message_exit_container(reply) < 0) {
            return false;
        }
    }
    return entered == 0 && sd_bus_message_exit_container(reply) >= 0;
}

// Whether the unit's reload command failed when it last ran.
bool reloadFailed(const UnitLook& unit) {
    return std::any_of(unit.execReload.begin(), unit.execReload.end(), [](const ExecCommand& command) {
        return !command.failureIgnored && command.code != 0 && !command.succeeded();
    });
}

// A job still queued or running means starting; after it, ActiveState tells
// whether the unit came up or failed.
ServiceState stateIn(const UnitLook& unit) {
    if (!unit.job) {
        return ServiceState::Unknown;
    }
    if (*unit.job != 0) {
        return ServiceState::Starting;
    }
    return unit.activeState ? stateOf(*unit.activeState) : ServiceState::Unknown;
}

class SystemdServiceManager final : public ServiceManager {
public:
    ~SystemdServiceManager() override { sd_bus_flush_close_unref(bus_); }

    // A connection of an earlier restart is closed first.
    bool connect() override {
        bus_ = sd_bus_flush_close_unref(bus_);
        const AnswerFirst answerFirst;
        return sd_bus_open_system(&bus_) >= 0;
    }

    StopResult stop(const std::string& name) override {
        if (const auto failed = notFound<StopResult>(look(name))) {
            return *failed;
        }
        callJob("StopUnit", nullptr);
        return StopResult::Requested;
    }

    // systemd never refuses a start because a stop is pending: with mode
    // "replace" it drops a stop job that has not begun yet, so the service
    // would simply keep running on its old configuration. The start is
    // therefore held back here until the unit has no job left.
    StartResult start(const std::string& name) override {
        const UnitLook unit = look(name);
        if (const auto failed = notFound<StartResult>(unit)) {
            return *failed;
        }
        if (!unit.job) {
            return StartResult::Refused;
        }
        if (*unit.job != 0) {
            return StartResult::StillStopping;
        }
        return startingJob("StartUnit");
    }

    // A restart job stops the unit (where it runs) and starts it again, and
    // runs to its end whatever becomes of the caller.
    std::optional<StartResult> restart(const std::string& name) override {
        if (const auto failed = notFound<StartResult>(look(name))) {
            return *failed;
        }
        return startingJob("RestartUnit");
    }

    // The unit's reload, whatever program it runs (Debian's apache2.service
    // reloads with `apachectl graceful`). systemd refuses to reload a unit
    // that is not active: that one is not asked.
    std::optional<StartResult> gracefulRestart(const std::string& name) override {
        const UnitLook unit = look(name);
        if (const auto failed = notFound<StartResult>(unit)) {
            return *failed;
        }
        if (unit.execReload.empty()) {
            return std::nullopt;
        }
        if (stateIn(unit) != ServiceState::Running) {
            return StartResult::Refused;
        }
        graceful_ = Graceful{unit_, processes().value_or(std::vector<std::uint32_t>{})};
        const StartResult answer = startingJob("ReloadUnit");
        if (answer != StartResult::Accepted) {
            graceful_.reset();
        }
        return answer;
    }

    // systemd keeps the unit active when its reload command fails.
    bool gracefulRestartFailed(const std::string& name) override { return reloadFailed(look(name)); }

    // The reload's job ends once Apache has been told to restart, before it
    // has read its configuration anew, and it may still fail then (a port
    // that another program took): the graceful restart is under way until
    // the new generation of its workers runs, or its reload command failed.
    ServiceState state(const std::string& name) override {
        const UnitLook unit = look(name);
        if (const auto failed = notFound<ServiceState>(unit)) {
            return *failed;
        }
        const ServiceState state = stateIn(unit);
        if (state != ServiceState::Running || !graceful_ || graceful_->unit != unit_) {
            return state;
        }
        if (!reloadFailed(unit) && !newGenerationRuns()) {
            return ServiceState::Starting;
        }
        graceful_.reset();
        return state;
    }

    // systemd has no "disabled" that stops a start: a disabled unit is only
    // left out at boot. A masked one cannot be started at all, and systemd
    // then reads nothing of its unit file, ExecStart neither. The program
    // and arguments are those of its first ExecStart (a service of
    // Type=oneshot may have several; the web server's has one).
    std::optional<ServiceConfig> config(const std::string& name) override {
        const UnitLook unit = look(name);
        if (unit.found != UnitLookup::Found || !unit.execStart) {
            return std::nullopt;
        }
        ServiceConfig config;
        config.disabled = unit.loadState == "masked";
        if (!unit.execStart->empty()) {
            const ExecCommand& first = unit.execStart->front();
            config.program = first.path;
            // argv[0] is the program's name again.
            config.arguments.assign(first.argv.begin() + (first.argv.empty() ? 0 : 1), first.argv.end());
        }
        return config;
    }

    // Since it became active, or since the start of its last reload that
    // succeeded, after which the server reads its configuration anew.
    std::optional<std::chrono::system_clock::time_point> runningSince(const std::string& name) override {
        const UnitLook unit = look(name);
        // 0: systemd has not seen it become active since it booted.
        if (unit.found != UnitLookup::Found || stateIn(unit) != ServiceState::Running || unit.activeEnter == 0) {
            return std::nullopt;
        }
        std::uint64_t since = unit.activeEnter;
        for (const ExecCommand& command : unit.execReload) {
            if (command.succeeded()) {
                since = std::max(since, command.started);
            }
        }
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(since)));
    }

private:
    // A process of the unit that was not there when the graceful restart
    // was asked for; where the processes cannot be told, or there were none
    // to tell by, the unit's state alone tells.
    bool newGenerationRuns() {
        const std::optional<std::vector<std::uint32_t>> now = processes();
        if (!now || graceful_->before.empty()) {
            return true;
        }
        const std::vector<std::uint32_t>& before = graceful_->before;
        return std::any_of(now->begin(), now->end(), [&before](std::uint32_t pid) {
            return std::find(before.begin(), before.end(), pid) == before.end();
        });
    }

    // The ids of the processes of the unit last looked at; nothing where
    // they cannot be read.
    std::optional<std::vector<std::uint32_t>> processes() {
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::vector<std::uint32_t> found;
        bool read = sd_bus_call_method(bus_, DESTINATION, MANAGER_PATH, MANAGER_INTERFACE, "GetUnitProcesses", &error,
                                       &reply, "s", unit_.c_str()) >= 0 &&
                    sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(sus)") >= 0;
        const char* group = nullptr;
        const char* commandLine = nullptr;
        std::uint32_t pid = 0;
        int entry = 0;
        while (read && (entry = sd_bus_message_read(reply, "(sus)", &group, &pid, &commandLine)) > 0) {
            found.push_back(pid);
        }
        read = read && entry == 0;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return read ? std::optional(std::move(found)) : std::nullopt;
    }

    // Looks at the unit of the named service. It is missing where systemd
    // knows no such unit: its object answers for names without a unit file
    // too, with the load state "not-found".
    UnitLook look(const std::string& name) {
        unit_ = name + ".service";
        UnitLook look;
        if (bus_ == nullptr) {
            return look;
        }
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const std::string path = unitPath(unit_);
        if (sd_bus_call_method(bus_, DESTINATION, path.c_str(), PROPERTIES_INTERFACE, "GetAll", &error, &reply, "s",
                               "") < 0) {
            look.found = sd_bus_error_has_name(&error, NO_SUCH_OBJECT_ERROR) ? UnitLookup::Missing
                                                                             : UnitLookup::CannotOpen;
        } else if (readProperties(reply, look) && !look.loadState.empty()) {
            look.found = look.loadState == "not-found" ? UnitLookup::Missing : UnitLookup::Found;
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return look;
    }

    // The answer for a unit that was not found; nothing where it was.
    template <typename Result>
    static std::optional<Result> notFound(const UnitLook& unit) {
        switch (unit.found) {
            case UnitLookup::Missing:
                return Result::NoSuchService;
            case UnitLookup::CannotOpen:
                return Result::CannotOpen;
            case UnitLookup::Found:
                break;
        }
        return std::nullopt;
    }

    StartResult startingJob(const char* method) {
        bool stillBusy = false;
        if (callJob(method, &stillBusy)) {
            return StartResult::Accepted;
        }
        return stillBusy ? StartResult::StillStopping : StartResult::Refused;
    }

    // Asks for a job of the unit last looked at.
    bool callJob(const char* method, bool* stillBusy) {
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const bool ok = sd_bus_call_method(bus_, DESTINATION, MANAGER_PATH, MANAGER_INTERFACE, method, &error, &reply,
                                           "ss", unit_.c_str(), "replace") >= 0;
        if (!ok && stillBusy != nullptr) {
            *stillBusy = sd_bus_error_has_name(&error, STILL_BUSY_ERROR);
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return ok;
    }

    // A graceful restart asked for, and the processes the unit had then.
    struct Graceful {
        std::string unit;
        std::vector<std::uint32_t> before;
    };

    sd_bus* bus_ = nullptr;
    std::string unit_;
    std::optional<Graceful> graceful_;
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager() { return std::make_unique<SystemdServiceManager>(); }

}  // namespace docroot::os
