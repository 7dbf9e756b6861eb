// A stand-in for the web server's Windows service, shared by the programs
// that run as one: it comes up in a given time and runs until asked to
// stop, then takes a given time to go down, like a server finishing its
// requests. Told to fail, it goes from its pending start straight to
// stopped, as the web server's service reports a start that fails while it
// comes up (a port taken, a module that does not load). Each start, failed
// start and completed stop is appended to a log file.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace docroot::testing::stand_in {

struct Settings {
    DWORD stopMilliseconds = 0;
    DWORD startMilliseconds = 0;
    bool startFails = false;
    std::string logPath;
};

inline Settings settings;
inline SERVICE_STATUS_HANDLE statusHandle = nullptr;
inline HANDLE stopRequested = nullptr;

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
    return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

// The service manager passes the name the service is registered under
// first: the same program stands in for "wampapache" and "wampapache64".
inline void WINAPI serviceMain(DWORD, char** argv) {
    statusHandle = ::RegisterServiceCtrlHandlerExA(argv[0], handleControl, nullptr);
    if (statusHandle == nullptr) {
        return;
    }
    stopRequested = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    appendToLog("start");
    reportState(SERVICE_START_PENDING, settings.startMilliseconds + 1000);
    ::Sleep(settings.startMilliseconds);
    if (settings.startFails) {
        appendToLog("failed");
        reportState(SERVICE_STOPPED, 0, 1);
        return;
    }
    reportState(SERVICE_RUNNING, 0);
    ::WaitForSingleObject(stopRequested, INFINITE);
    ::Sleep(settings.stopMilliseconds);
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
