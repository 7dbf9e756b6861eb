// The Windows Service Control Manager, through ADVAPI32. Each step opens the
// service with just the access it needs and closes it again.
#include <windows.h>

#include "os/service_manager.h"

namespace docroot::os {

namespace {

class ServiceHandle {
public:
    ServiceHandle(SC_HANDLE manager, const std::string& name, DWORD access)
        : handle_(manager != nullptr ? ::OpenServiceA(manager, name.c_str(), access) : nullptr),
          missing_(manager != nullptr && handle_ == nullptr && ::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {}
    ~ServiceHandle() {
        if (handle_ != nullptr) {
            ::CloseServiceHandle(handle_);
        }
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;

    SC_HANDLE get() const { return handle_; }
    // Whether the open failed for want of such a service, rather than of a
    // right or a connection.
    bool missing() const { return missing_; }

private:
    SC_HANDLE handle_;
    bool missing_;
};

class WindowsServiceManager final : public ServiceManager {
public:
    ~WindowsServiceManager() override { disconnect(); }

    // A connection of an earlier restart is closed first.
    bool connect() override {
        disconnect();
        manager_ = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_LOCK);
        return manager_ != nullptr;
    }

    StopResult stop(const std::string& name) override {
        const ServiceHandle service(manager_, name, SERVICE_STOP);
        if (service.get() == nullptr) {
            return service.missing() ? StopResult::NoSuchService : StopResult::CannotOpen;
        }
        SERVICE_STATUS status{};
        ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        return StopResult::Requested;
    }

    StartResult start(const std::string& name) override {
        const ServiceHandle service(manager_, name, SERVICE_START);
        if (service.get() == nullptr) {
            return service.missing() ? StartResult::NoSuchService : StartResult::CannotOpen;
        }
        if (::StartServiceA(service.get(), 0, nullptr)) {
            return StartResult::Accepted;
        }
        const DWORD error = ::GetLastError();
        return error == ERROR_SERVICE_ALREADY_RUNNING || error == ERROR_SERVICE_DATABASE_LOCKED
                   ? StartResult::StillStopping
                   : StartResult::Refused;
    }

    // The Service Control Manager has no restart of its own.
    std::optional<StartResult> restart(const std::string& /*name*/) override { return std::nullopt; }

    ServiceState state(const std::string& name) override {
        const ServiceHandle service(manager_, name, SERVICE_QUERY_STATUS);
        if (service.get() == nullptr) {
            return service.missing() ? ServiceState::NoSuchService : ServiceState::CannotOpen;
        }
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (!::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                    sizeof status, &needed)) {
            return ServiceState::Unknown;
        }
        switch (status.dwCurrentState) {
            case SERVICE_RUNNING:
                return ServiceState::Running;
            case SERVICE_STOPPED:
            case SERVICE_STOP_PENDING:
                return ServiceState::Stopped;
            default:  // start pending, or paused on the way
                return ServiceState::Starting;
        }
    }

private:
    void disconnect() {
        if (manager_ != nullptr) {
            ::CloseServiceHandle(manager_);
            manager_ = nullptr;
        }
    }

    SC_HANDLE manager_ = nullptr;
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager() { return std::make_unique<WindowsServiceManager>(); }

}  // namespace docroot::os
