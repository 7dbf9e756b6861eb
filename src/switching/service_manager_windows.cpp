// The Windows Service Control Manager, through ADVAPI32.
#include <windows.h>

#include "switching/service_manager.h"

namespace docroot {

namespace {

class WindowsServiceManager final : public ServiceManager {
public:
    ~WindowsServiceManager() override {
        closeService();
        disconnect();
    }

    bool connect() override {
        manager_ = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_LOCK);
        return manager_ != nullptr;
    }

    bool openService(const std::string& name, ServiceAccess access) override {
        const DWORD rights = access == ServiceAccess::Stop    ? SERVICE_STOP
                             : access == ServiceAccess::Start ? SERVICE_START
                                                              : SERVICE_QUERY_STATUS;
        service_ = ::OpenServiceA(manager_, name.c_str(), rights);
        return service_ != nullptr;
    }

    void requestStop() override {
        SERVICE_STATUS status{};
        ::ControlService(service_, SERVICE_CONTROL_STOP, &status);
    }

    StartResult requestStart() override {
        if (::StartServiceA(service_, 0, nullptr)) {
            return StartResult::Accepted;
        }
        const DWORD error = ::GetLastError();
        return error == ERROR_SERVICE_ALREADY_RUNNING || error == ERROR_SERVICE_DATABASE_LOCKED
                   ? StartResult::StillStopping
                   : StartResult::Refused;
    }

    ServiceState queryState() override {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (!::QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                    &needed)) {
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

    void closeService() override {
        if (service_ != nullptr) {
            ::CloseServiceHandle(service_);
            service_ = nullptr;
        }
    }

    void disconnect() override {
        if (manager_ != nullptr) {
            ::CloseServiceHandle(manager_);
            manager_ = nullptr;
        }
    }

private:
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager() { return std::make_unique<WindowsServiceManager>(); }

}  // namespace docroot
