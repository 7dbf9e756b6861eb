// The fixture of the tests against Wine's own service manager: services
// registered for a test and removed after it, their states, and the built
// tool run in the transcript tests' layout.
#pragma once

#include <windows.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "transcript/transcript.h"
#include "windows/wine_paths.h"

namespace docroot::testing {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// How the stand-in comes up once started: pending for `time`, then running,
// or, when it fails, stopped.
struct StartBehaviour {
    milliseconds time{0};
    bool fails = false;
};

// The names the web server's service has: the 32-bit installs' and the
// 64-bit ones'.
inline const std::string WAMPAPACHE = "wampapache";
inline const std::string WAMPAPACHE64 = "wampapache64";

inline const std::string SWITCH_LIST =
    "\nPlease choose a project to switch to:\n 0. << Cancel >>\n 1. Shop\n\nChoice: ";
inline const std::string SWITCHING =
    "\nHTTPD Modified! Project switched.\n"
    "\nRestarting WAMP Service, please wait...\n";
inline const std::string STARTED = "Service started successfully!\n";

class ServiceRestartTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop"}));
        manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, nullptr) << ::GetLastError();
    }

    void TearDown() override {
        for (const auto& [name, service] : services) {
            // A start still pending cannot be stopped; a service left so would
            // stay registered, marked for deletion, and fail the next test.
            waitUntil([](DWORD state) { return state != SERVICE_START_PENDING; }, seconds(15), name);
            SERVICE_STATUS status{};
            ::ControlService(service, SERVICE_CONTROL_STOP, &status);
            waitForState(SERVICE_STOPPED, seconds(15), name);
            ::DeleteService(service);
            ::CloseServiceHandle(service);
        }
        if (manager != nullptr) {
            ::CloseServiceHandle(manager);
        }
    }

    // Registers the stand-in as `name`; it takes `stopTime` to stop once asked.
    void install(milliseconds stopTime, DWORD startType = SERVICE_DEMAND_START, StartBehaviour start = {},
                 const std::string& name = WAMPAPACHE) {
        const std::string command = "\"" + windowsPath(FAKE_SERVICE_EXE) + "\" " + std::to_string(stopTime.count()) +
                                    " \"" + logOf(name).string() + "\" " + std::to_string(start.time.count()) +
                                    (start.fails ? " fail" : "");
        const SC_HANDLE service = ::CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                                   SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL,
                                                   command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(service, nullptr) << ::GetLastError();
        services[name] = service;
    }

    // Registers `binaryPath` as `name`.
    void registerAs(const std::string& name, const std::wstring& binaryPath, DWORD startType = SERVICE_DEMAND_START) {
        const std::wstring wideName(name.begin(), name.end());
        const SC_HANDLE service = ::CreateServiceW(manager, wideName.c_str(), wideName.c_str(), SERVICE_ALL_ACCESS,
                                                   SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL,
                                                   binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(service, nullptr) << ::GetLastError();
        services[name] = service;
    }

    void start(const std::string& name = WAMPAPACHE) {
        ASSERT_TRUE(::StartServiceA(services.at(name), 0, nullptr)) << ::GetLastError();
        ASSERT_TRUE(waitForState(SERVICE_RUNNING, seconds(15), name));
    }

    DWORD currentState(const std::string& name = WAMPAPACHE) const {
        SERVICE_STATUS status{};
        return ::QueryServiceStatus(services.at(name), &status) ? status.dwCurrentState : 0;
    }

    template <typename Predicate>
    bool waitUntil(Predicate reached, steady_clock::duration limit, const std::string& name = WAMPAPACHE) const {
        const auto deadline = steady_clock::now() + limit;
        SERVICE_STATUS status{};
        while (::QueryServiceStatus(services.at(name), &status) && !reached(status.dwCurrentState)) {
            if (steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        return reached(status.dwCurrentState);
    }

    bool waitForState(DWORD wanted, steady_clock::duration limit, const std::string& name = WAMPAPACHE) const {
        return waitUntil([wanted](DWORD state) { return state == wanted; }, limit, name);
    }

    fs::path logOf(const std::string& name) const { return temp.path / (name + ".log"); }

    // The service's own record of its starts and completed stops.
    std::string events(const std::string& name = WAMPAPACHE) const {
        return fs::exists(logOf(name)) ? readFile(logOf(name)) : "";
    }

    // Runs the tool and measures how long it took.
    RunResult timedRun(std::string_view input, steady_clock::duration& took) const {
        const auto begin = steady_clock::now();
        RunResult result = run(input);
        took = steady_clock::now() - begin;
        return result;
    }

    SC_HANDLE manager = nullptr;
    std::map<std::string, SC_HANDLE> services;
};

}  // namespace docroot::testing
