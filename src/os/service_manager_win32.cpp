// The Windows Service Control Manager, through ADVAPI32. Each step opens the
// service with just the access it needs and closes it again.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <string_view>
#include <vector>

#include "os/service_manager.h"
#include "os/time_win32.h"
#include "os/wide_win32.h"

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

using SplitCommandLine = LPWSTR*(WINAPI*)(LPCWSTR, int*);

// Windows' own splitting of a command line, CommandLineToArgvW, lives in
// shell32, whose loading with the user interface libraries it pulls in
// costs every start of the tool about a tenth of a second under Wine: it is
// loaded only once a registration is read. Nothing where it cannot be.
SplitCommandLine commandLineSplitter() {
    static const SplitCommandLine split = [] {
        const HMODULE shell = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const FARPROC found = shell != nullptr ? ::GetProcAddress(shell, "CommandLineToArgvW") : nullptr;
        // Through void (*)(), the cast that says the type is known.
        return reinterpret_cast<SplitCommandLine>(reinterpret_cast<void (*)()>(found));
    }();
    return split;
}

// The binary path split into the program and its arguments the way Windows
// programs split their command line (quotes, backslashes before them), after
// the environment variables in it are expanded, as the manager does when it
// starts the service.
bool splitBinaryPath(const wchar_t* binaryPath, ServiceConfig& config) {
    const DWORD size = ::ExpandEnvironmentStringsW(binaryPath, nullptr, 0);
    std::vector<wchar_t> expanded(size);
    if (size == 0 || ::ExpandEnvironmentStringsW(binaryPath, expanded.data(), size) == 0) {
        return false;
    }
    // Given "", CommandLineToArgvW answers with the tool's own path.
    if (expanded[0] == L'\0') {
        return true;
    }
    const SplitCommandLine split = commandLineSplitter();
    int count = 0;
    wchar_t** words = split != nullptr ? split(expanded.data(), &count) : nullptr;
    if (words == nullptr) {
        return false;
    }
    config.program = toUtf8(words[0]);
    for (int index = 1; index < count; ++index) {
        config.arguments.push_back(toUtf8(words[index]));
    }
    ::LocalFree(words);
    return true;
}

// The ConfigArgs of the service `name`: a list of strings (REG_MULTI_SZ).
// None where the value is not there or cannot be read.
std::vector<std::string> storedArguments(const std::string& name) {
    const std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + toUtf16(name) + L"\\Parameters";
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ConfigArgs", RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // Two more characters: the list ends with an empty string, also where
    // the value was stored without it.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
    size = static_cast<DWORD>((text.size() - 2) * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ConfigArgs", RRF_RT_REG_MULTI_SZ, nullptr, text.data(),
                       &size) != ERROR_SUCCESS) {
        return {};
    }
    std::vector<std::string> arguments;
    for (const wchar_t* at = text.data(); *at != L'\0'; at += std::wcslen(at) + 1) {
        arguments.push_back(toUtf8(at));
    }
    return arguments;
}

// The control code that Apache's service takes as its graceful restart, the
// one `httpd -k restart -n NAME` sends.
constexpr DWORD APACHE_GRACEFUL_RESTART = 128;
constexpr std::wstring_view APACHE_PROGRAM = L"httpd.exe";

// Whether `program` is Apache's httpd.exe, whatever its folder and letter case.
bool isApacheProgram(const std::string& program) {
    const std::wstring path = toUtf16(program);
    const std::size_t name = path.find_last_of(L"\\/") + 1;
    return ::CompareStringOrdinal(path.c_str() + name, static_cast<int>(path.size() - name), APACHE_PROGRAM.data(),
                                  static_cast<int>(APACHE_PROGRAM.size()), TRUE) == CSTR_EQUAL;
}

// When the process came up; nothing where that cannot be read.
std::optional<std::chrono::system_clock::time_point> createdAt(DWORD processId) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return std::nullopt;
    }
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    const bool read = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    ::CloseHandle(process);
    return read ? std::optional(timeOf(created)) : std::nullopt;
}

// The processes whose parent had the id `processId`.
std::vector<DWORD> childrenOf(DWORD processId) {
    std::vector<DWORD> children;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return children;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == processId && entry.th32ProcessID != processId) {
            children.push_back(entry.th32ProcessID);
        }
    }
    ::CloseHandle(snapshot);
    return children;
}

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

    // Another program's service may take the code for something else. Wine
    // passes on no refusal of the service's handler: a service that did not
    // take it is known by its state, still running.
    std::optional<StartResult> gracefulRestart(const std::string& name) override {
        const std::optional<ServiceConfig> registered = config(name);
        if (!registered || !isApacheProgram(registered->program)) {
            return std::nullopt;
        }
        const ServiceHandle service(manager_, name, SERVICE_USER_DEFINED_CONTROL);
        if (service.get() == nullptr) {
            return service.missing() ? StartResult::NoSuchService : StartResult::CannotOpen;
        }
        SERVICE_STATUS status{};
        if (!::ControlService(service.get(), APACHE_GRACEFUL_RESTART, &status) ||
            status.dwCurrentState == SERVICE_RUNNING) {
            return StartResult::Refused;
        }
        return StartResult::Accepted;
    }

    // A graceful restart that fails stops the service.
    bool gracefulRestartFailed(const std::string& /*name*/) override { return false; }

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

    std::optional<ServiceConfig> config(const std::string& name) override {
        const ServiceHandle service(manager_, name, SERVICE_QUERY_CONFIG);
        if (service.get() == nullptr) {
            return std::nullopt;
        }
        DWORD needed = 0;
        ::QueryServiceConfigW(service.get(), nullptr, 0, &needed);
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
        // QUERY_SERVICE_CONFIGW holds pointers: the buffer is aligned for them.
        std::vector<ULONGLONG> buffer(needed / sizeof(ULONGLONG) + 1);
        auto* registered = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        ServiceConfig config;
        if (!::QueryServiceConfigW(service.get(), registered, needed, &needed) ||
            (registered->lpBinaryPathName != nullptr && !splitBinaryPath(registered->lpBinaryPathName, config))) {
            return std::nullopt;
        }
        config.disabled = registered->dwStartType == SERVICE_DISABLED;
        config.configArguments = storedArguments(name);
        return config;
    }

    std::optional<std::chrono::system_clock::time_point> runningSince(const std::string& name) override {
        const ServiceHandle service(manager_, name, SERVICE_QUERY_STATUS);
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (service.get() == nullptr ||
            !::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                    sizeof status, &needed) ||
            status.dwCurrentState != SERVICE_RUNNING || status.dwProcessId == 0) {
            return std::nullopt;
        }
        const std::optional<std::chrono::system_clock::time_point> created = createdAt(status.dwProcessId);
        if (!created) {
            return std::nullopt;
        }
        // A child that is older than the service's process is none of its
        // own: a process of that id before it left it behind.
        std::chrono::system_clock::time_point since = *created;
        for (const DWORD child : childrenOf(status.dwProcessId)) {
            since = std::max(since, createdAt(child).value_or(since));
        }
        return since;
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
