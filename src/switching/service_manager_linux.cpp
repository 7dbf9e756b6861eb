// systemd over D-Bus. The bus is found the standard way, so that
// DBUS_SYSTEM_BUS_ADDRESS can point the tool at another bus.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

#include "switching/service_manager.h"

namespace docroot {

namespace {

constexpr const char* DESTINATION = "org.freedesktop.systemd1";
constexpr const char* MANAGER_PATH = "/org/freedesktop/systemd1";
constexpr const char* MANAGER_INTERFACE = "org.freedesktop.systemd1.Manager";
constexpr const char* UNIT_INTERFACE = "org.freedesktop.systemd1.Unit";
// systemd's refusal of a job that conflicts with one still running.
constexpr const char* STILL_STOPPING_ERROR = "org.freedesktop.systemd1.TransactionIsDestructive";

class SystemdServiceManager final : public ServiceManager {
public:
    ~SystemdServiceManager() override { disconnect(); }

    bool connect() override { return sd_bus_open_system(&bus_) >= 0; }

    // The unit counts as open when systemd knows it: LoadUnit also answers
    // for names without a unit file, with the load state "not-found".
    bool openService(const std::string& name, ServiceAccess /*access*/) override {
        if (bus_ == nullptr) {
            return false;
        }
        unit_ = name + ".service";
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* path = nullptr;
        bool known = sd_bus_call_method(bus_, DESTINATION, MANAGER_PATH, MANAGER_INTERFACE, "LoadUnit", &error,
                                        &reply, "s", unit_.c_str()) >= 0 &&
                     sd_bus_message_read(reply, "o", &path) >= 0;
        char* loadState = nullptr;
        if (known) {
            known = sd_bus_get_property_string(bus_, DESTINATION, path, UNIT_INTERFACE, "LoadState", &error,
                                               &loadState) >= 0 &&
                    std::strcmp(loadState, "not-found") != 0;
        }
        std::free(loadState);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return known;
    }

    void requestStop() override { callJob("StopUnit", nullptr); }

    StartResult requestStart() override {
        bool stillStopping = false;
        if (callJob("StartUnit", &stillStopping)) {
            return StartResult::Accepted;
        }
        return stillStopping ? StartResult::StillStopping : StartResult::Refused;
    }

    void closeService() override { unit_.clear(); }

    void disconnect() override { bus_ = sd_bus_flush_close_unref(bus_); }

private:
    bool callJob(const char* method, bool* stillStopping) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const bool ok = sd_bus_call_method(bus_, DESTINATION, MANAGER_PATH, MANAGER_INTERFACE, method, &error,
                                           &reply, "ss", unit_.c_str(), "replace") >= 0;
        if (!ok && stillStopping != nullptr) {
            *stillStopping = sd_bus_error_has_name(&error, STILL_STOPPING_ERROR);
        }
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return ok;
    }

    sd_bus* bus_ = nullptr;
    std::string unit_;
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager() { return std::make_unique<SystemdServiceManager>(); }

}  // namespace docroot
