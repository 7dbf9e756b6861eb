// A stand-in for the web server's Windows service, shared by the programs
// that run as one: it comes up in a given time and runs until asked to
// stop, then takes a given time to go down, like a server finishing its
// requests. Told to fail, it goes from its pending start straight to
// stopped, as the web server's service reports a start that fails while it
// comes up (a port taken, a module that does not load). Like Apache's
// service it takes the control code 128 as its graceful restart: it reports
// its start pending, starts a new worker process, as Apache does, and
// reports running again in the time a start takes; told to refuse the code,
// it leaves its state as it is. Each start, graceful restart, failed start
// and completed stop is appended to a log file.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace docroot::testing::stand_in {

// Apache's graceful restart.
inline constexpr DWORD GRACEFUL_RESTART = 128;
// The first argument of the worker process; its parent's id follows.
inline constexpr const char* WORKER_ARGUMENT = "worker";

struct Settings {
    DWORD stopMilliseconds = 0;
    DWORD startMilliseconds = 0;
    bool startFails = false;
    bool refusesGracefulRestart = false;
    std::string logPath;
};

inline Settings settings;
inline SERVICE_STATUS_HANDLE statusHandle = nullptr;
inline HANDLE stopRequested = nullptr;
inline HANDLE restartRequested = nullptr;
inline PROCESS_INFORMATION worker{};

inline void appendToLog(const char* event) {
    if (std::FILE* log = std::fopen(settings.logPath.c_str(), "ab")) {
        std::fprintf(log, "%s\n", event);
        std::fclose(log);
    }
}

inline void reportState(DWORD state, DWORD waitHint, DWORD serviceExitCode = 0) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = serviceExitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = serviceExitCode;
    status.dwWaitHint = waitHint;
    ::SetServiceStatus(statusHandle, &status);
}

inline DWORD WINAPI handleControl(DWORD control, DWORD, void*, void*) {
    if (control == SERVICE_CONTROL_STOP) {
        reportState(SERVICE_STOP_PENDING, settings.stopMilliseconds + 1000);
        ::SetEvent(stopRequested);
        return NO_ERROR;
    }
    if (control == GRACEFUL_RESTART && !settings.refusesGracefulRestart) {
        reportState(SERVICE_START_PENDING, settings.startMilliseconds + 1000);
        ::SetEvent(restartRequested);
        return NO_ERROR;
    }
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

inline void endWorker() {
    if (worker.hProcess != nullptr) {
        ::TerminateProcess(worker.hProcess, 0);
        ::CloseHandle(worker.hProcess);
        ::CloseHandle(worker.hThread);
        worker = {};
    }
}

// Ends the worker, if any, and starts a new one: a copy of this program
// that runs until this process ends.
inline void replaceWorker() {
    endWorker();
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = "\"" + std::string(self, length) + "\" " + WORKER_ARGUMENT + " " +
                              std::to_string(::GetCurrentProcessId());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                          &startup, &worker)) {
        worker = {};
    }
}

// The worker: it waits for its parent to end.
inline int runWorker(const char* parentId) {
    const HANDLE parent = ::OpenProcess(SYNCHRONIZE, FALSE, std::strtoul(parentId, nullptr, 10));
    if (parent != nullptr) {
        ::WaitForSingleObject(parent, INFINITE);
    }
    return 0;
}

// The service manager passes the name the service is registered under
// first: the same program stands in for "wampapache" and "wampapache64".
inline void WINAPI serviceMain(DWORD, char** argv) {
    statusHandle = ::RegisterServiceCtrlHandlerExA(argv[0], handleControl, nullptr);
    if (statusHandle == nullptr) {
        return;
    }
    stopRequested = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    restartRequested = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    appendToLog("start");
    reportState(SERVICE_START_PENDING, settings.startMilliseconds + 1000);
    ::Sleep(settings.startMilliseconds);
    if (settings.startFails) {
        appendToLog("failed");
        reportState(SERVICE_STOPPED, 0, 1);
        return;
    }
    replaceWorker();
    reportState(SERVICE_RUNNING, 0);
    const HANDLE requests[] = {stopRequested, restartRequested};
    while (::WaitForMultipleObjects(2, requests, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        appendToLog("restart");
        ::Sleep(settings.startMilliseconds);
        replaceWorker();
        reportState(SERVICE_RUNNING, 0);
    }
    ::Sleep(settings.stopMilliseconds);
    endWorker();
    appendToLog("stop");
    reportState(SERVICE_STOPPED, 0);
}

// Runs as the service the manager started this process for; 0 once it has
// stopped, 1 where the process was not started as a service.
inline int runService(const Settings& given) {
    settings = given;
    // A service of its own process: the dispatcher runs it whatever its name.
    char name[] = "wampapache";
    const SERVICE_TABLE_ENTRYA table[] = {{name, serviceMain}, {nullptr, nullptr}};
    return ::StartServiceCtrlDispatcherA(table) ? 0 : 1;
}

}  // namespace docroot::testing::stand_in
