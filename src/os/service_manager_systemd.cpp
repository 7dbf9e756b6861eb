// systemd over D-Bus. The bus is found the standard way, so that
// DBUS_SYSTEM_BUS_ADDRESS can point the tool at another bus.
#include <signal.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "os/service_manager.h"

namespace docroot::os {

namespace {

constexpr const char* DESTINATION = "org.freedesktop.systemd1";
constexpr const char* MANAGER_PATH = "/org/freedesktop/systemd1";
constexpr const char* MANAGER_INTERFACE = "org.freedesktop.systemd1.Manager";
constexpr const char* UNIT_INTERFACE = "org.freedesktop.systemd1.Unit";
constexpr const char* SERVICE_INTERFACE = "org.freedesktop.systemd1.Service";
// Each entry of ExecStart: the program's path, its argv (argv[0] first),
// whether a failure is ignored, the start and exit times (realtime and
// monotonic), the pid, and the exit code and status of its last run.
constexpr const char* EXEC_COMMANDS = "a(sasbttttuii)";
constexpr const char* EXEC_COMMAND = "(sasbttttuii)";
constexpr const char* EXEC_COMMAND_FIELDS = "sasbttttuii";
constexpr const char* EXEC_COMMAND_REST = "bttttuii";
// With mode "replace" systemd refuses a job only when a conflicting job that
// may not be replaced (an irreversible one) is still queued for a unit of the
// transaction; the refusal clears once that job has finished.
constexpr const char* STILL_BUSY_ERROR = "org.freedesktop.systemd1.TransactionIsDestructive";
constexpr const char* NO_SUCH_UNIT_ERROR = "org.freedesktop.systemd1.NoSuchUnit";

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
        if (const auto failed = unitNotOpened<StopResult>(name)) {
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
        if (const auto failed = unitNotOpened<StartResult>(name)) {
            return *failed;
        }
        const std::optional<bool> busy = pendingJob();
        if (!busy) {
            return StartResult::Refused;
        }
        if (*busy) {
            return StartResult::StillStopping;
        }
        return startingJob("StartUnit");
    }

    // A restart job stops the unit (where it runs) and starts it again, and
    // runs to its end whatever becomes of the caller.
    std::optional<StartResult> restart(const std::string& name) override {
        if (const auto failed = unitNotOpened<StartResult>(name)) {
            return *failed;
        }
        return startingJob("RestartUnit");
    }

    // A start job that is still queued or running means starting; after it,
    // ActiveState tells whether the unit came up or failed.
    ServiceState state(const std::string& name) override {
        if (const auto failed = unitNotOpened<ServiceState>(name)) {
            return *failed;
        }
        const std::optional<bool> pending = pendingJob();
        if (!pending) {
            return ServiceState::Unknown;
        }
        if (*pending) {
            return ServiceState::Starting;
        }
        std::string active;
        return readUnitProperty(unitPath_.c_str(), "ActiveState", active) ? stateOf(active) : ServiceState::Unknown;
    }

    // systemd has no "disabled" that stops a start: a disabled unit is only
    // left out at boot. A masked one cannot be started at all, and systemd
    // then reads nothing of its unit file, ExecStart neither.
    std::optional<ServiceConfig> config(const std::string& name) override {
        if (openUnit(name) != UnitLookup::Found) {
            return std::nullopt;
        }
        ServiceConfig config;
        config.disabled = loadState_ == "masked";
        if (!readExecStart(config)) {
            return std::nullopt;
        }
        return config;
    }

    std::optional<std::chrono::system_clock::time_point> runningSince(const std::string& name) override {
        if (state(name) != ServiceState::Running) {
            return std::nullopt;
        }
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::uint64_t microseconds = 0;
        const bool read = sd_bus_get_property_trivial(bus_, DESTINATION, unitPath_.c_str(), UNIT_INTERFACE,
                                                      "ActiveEnterTimestamp", &error, 't', &microseconds) >= 0;
        sd_bus_error_free(&error);
        // 0: systemd has not seen it become active since it booted.
        if (!read || microseconds == 0) {
            return std::nullopt;
        }
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(microseconds)));
    }

private:
    // Finds the unit of the named service. It is missing when systemd knows
    // no such unit: LoadUnit also answers for names without a unit file, with
    // the load state "not-found".
    UnitLookup openUnit(const std::string& name) {
        unit_ = name + ".service";
        unitPath_.clear();
        if (bus_ == nullptr) {
            return UnitLookup::CannotOpen;
        }
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        const bool loaded = sd_bus_call_method(bus_, DESTINATION, MANAGER_PATH, MANAGER_INTERFACE, "LoadUnit", &error,
                                               &reply, "s", unit_.c_str()) >= 0 &&
                            sd_bus_message_read(reply, "o", &path) >= 0;
        UnitLookup found =
            sd_bus_error_has_name(&error, NO_SUCH_UNIT_ERROR) ? UnitLookup::Missing : UnitLookup::CannotOpen;
        loadState_.clear();
        if (loaded && readUnitProperty(path, "LoadState", loadState_)) {
            found = loadState_ == "not-found" ? UnitLookup::Missing : UnitLookup::Found;
            if (found == UnitLookup::Found) {
                unitPath_ = path;
            }
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return found;
    }

    // Opens the unit of the named service; the answer for a unit that cannot
    // be opened, nothing when it is open.
    template <typename Result>
    std::optional<Result> unitNotOpened(const std::string& name) {
        switch (openUnit(name)) {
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

    // Reads a string property of the unit at `path`; false when it cannot.
    bool readUnitProperty(const char* path, const char* property, std::string& value) {
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        char* text = nullptr;
        const bool read =
            sd_bus_get_property_string(bus_, DESTINATION, path, UNIT_INTERFACE, property, &error, &text) >= 0;
        if (read) {
            value = text;
        }
        std::free(text);
        sd_bus_error_free(&error);
        return read;
    }

    // Whether the unit has a job queued or running, from its Job property;
    // nothing when that cannot be read.
    std::optional<bool> pendingJob() {
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::uint32_t jobId = 0;
        const char* jobPath = nullptr;
        const bool read = !unitPath_.empty() &&
                          sd_bus_get_property(bus_, DESTINATION, unitPath_.c_str(), UNIT_INTERFACE, "Job", &error,
                                              &reply, "(uo)") >= 0 &&
                          sd_bus_message_read(reply, "(uo)", &jobId, &jobPath) >= 0;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return read ? std::optional<bool>(jobId != 0) : std::nullopt;
    }

    // The program and arguments of the unit's first ExecStart (a service of
    // Type=oneshot may have several; the web server's has one); none where
    // it has no ExecStart. False when the property cannot be read.
    bool readExecStart(ServiceConfig& config) {
        const AnswerFirst answerFirst;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        char** argv = nullptr;
        bool read = sd_bus_get_property(bus_, DESTINATION, unitPath_.c_str(), SERVICE_INTERFACE, "ExecStart", &error,
                                        &reply, EXEC_COMMANDS) >= 0 &&
                    sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, EXEC_COMMAND) >= 0;
        if (read && sd_bus_message_enter_container(reply, SD_BUS_TYPE_STRUCT, EXEC_COMMAND_FIELDS) > 0) {
            const char* path = nullptr;
            read = sd_bus_message_read(reply, "s", &path) >= 0 && sd_bus_message_read_strv(reply, &argv) >= 0 &&
                   sd_bus_message_skip(reply, EXEC_COMMAND_REST) >= 0;
            if (read) {
                config.program = path;
                // argv[0] is the program's name again.
                for (std::size_t index = 1; argv != nullptr && argv[0] != nullptr && argv[index] != nullptr; ++index) {
                    config.arguments.emplace_back(argv[index]);
                }
            }
        }
        for (char** arg = argv; arg != nullptr && *arg != nullptr; ++arg) {
            std::free(*arg);
        }
        std::free(argv);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return read;
    }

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

    sd_bus* bus_ = nullptr;
    std::string unit_;
    std::string unitPath_;
    std::string loadState_;
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager() { return std::make_unique<SystemdServiceManager>(); }

}  // namespace docroot::os
