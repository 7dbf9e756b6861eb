// Option 1 of the built tool against Wine's own service manager, with the
// stand-in web server service registered as "wampapache".
#include <windows.h>

#include <chrono>
#include <thread>

#include "transcript/transcript.h"
#include "windows/wine_paths.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

const std::string SWITCH_LIST = "\nPlease choose a project to switch to:\n 0. << Cancel >>\n 1. Shop\n\nChoice: ";
const std::string SWITCHING =
    "\nHTTPD Modified! Project switched.\n"
    "\nRestarting WAMP Service, please wait...\n";
const std::string STARTED = "Service started successfully!\n";
const std::string SCP2 = "\nUnable to start service. You will need to do so manually. [Error #SCP-2]\n";
const std::string SCP3 =
    "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";

// How the stand-in comes up once started: pending for `time`, then running,
// or, when it fails, stopped.
struct StartBehaviour {
    milliseconds time{0};
    bool fails = false;
};

class ServiceRestartTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop"}));
        log = temp.path / "service.log";
        manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager, nullptr) << ::GetLastError();
    }

    void TearDown() override {
        if (service != nullptr) {
            // A start still pending cannot be stopped; a service left so would
            // stay registered, marked for deletion, and fail the next test.
            waitUntil([](DWORD state) { return state != SERVICE_START_PENDING; }, seconds(15));
            SERVICE_STATUS status{};
            ::ControlService(service, SERVICE_CONTROL_STOP, &status);
            waitForState(SERVICE_STOPPED, seconds(15));
            ::DeleteService(service);
            ::CloseServiceHandle(service);
        }
        if (manager != nullptr) {
            ::CloseServiceHandle(manager);
        }
    }

    // Registers the stand-in, which takes `stopTime` to stop once asked.
    void install(milliseconds stopTime, DWORD startType = SERVICE_DEMAND_START, StartBehaviour start = {}) {
        const std::string command = "\"" + windowsPath(FAKE_SERVICE_EXE) + "\" " + std::to_string(stopTime.count()) +
                                    " \"" + log.string() + "\" " + std::to_string(start.time.count()) +
                                    (start.fails ? " fail" : "");
        service = ::CreateServiceA(manager, "wampapache", "wampapache", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   startType, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(service, nullptr) << ::GetLastError();
    }

    void start() {
        ASSERT_TRUE(::StartServiceA(service, 0, nullptr)) << ::GetLastError();
        ASSERT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    }

    DWORD currentState() const {
        SERVICE_STATUS status{};
        return ::QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
    }

    template <typename Predicate>
    bool waitUntil(Predicate reached, steady_clock::duration limit) const {
        const auto deadline = steady_clock::now() + limit;
        SERVICE_STATUS status{};
        while (::QueryServiceStatus(service, &status) && !reached(status.dwCurrentState)) {
            if (steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        return reached(status.dwCurrentState);
    }

    bool waitForState(DWORD wanted, steady_clock::duration limit) const {
        return waitUntil([wanted](DWORD state) { return state == wanted; }, limit);
    }

    // The service's own record of its starts and completed stops.
    std::string events() const { return fs::exists(log) ? readFile(log) : ""; }

    // Runs the tool and measures how long it took.
    RunResult timedRun(std::string_view input, steady_clock::duration& took) const {
        const auto begin = steady_clock::now();
        RunResult result = run(input);
        took = steady_clock::now() - begin;
        return result;
    }

    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
    fs::path log;
};

TEST_F(ServiceRestartTest, ARunningServiceIsStartedAgainOnlyOnceItHasStopped) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(2000)));
    ASSERT_NO_FATAL_FAILURE(start());
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    // The start was refused while the stop ran its two seconds.
    EXPECT_GE(took, milliseconds(1900));
    EXPECT_LT(took, seconds(30));
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    EXPECT_EQ(events(), "start\nstop\nstart\n");
    EXPECT_NE(readFile(conf).find("DocumentRoot \"c:/wamp/www/shop\""), std::string::npos);
}

TEST_F(ServiceRestartTest, AStoppedServiceIsStarted) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0)));
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(took, seconds(30));
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    EXPECT_EQ(events(), "start\n");
}

// Success is told only once the service reports running: the tool is still
// waiting while the start is pending, and the service runs when it ends.
TEST_F(ServiceRestartTest, ASlowStartIsWaitedForUntilTheServiceRuns) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DEMAND_START, {milliseconds(1500)}));
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(currentState(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(events(), "start\n");
}

// The service manager accepts the start, and the server gives up while it
// comes up (its port taken): the tool says so and goes back to the menu,
// whether the server fails at once or after half a second of pending start.
class FailingStartTest : public ServiceRestartTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailingStartTest, IsReportedAsStoppedAgain) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DEMAND_START, {milliseconds(GetParam()), true}));
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + SCP3 + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(took, seconds(10));
    EXPECT_EQ(events(), "start\nfailed\n");
    EXPECT_NE(readFile(conf).find("DocumentRoot \"c:/wamp/www/shop\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PendingMilliseconds, FailingStartTest, ::testing::Values(0, 500));

TEST_F(ServiceRestartTest, AMissingServiceIsFatalAfterTheRewrite) {
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + fatal("Unable to open service."));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(readFile(conf).find("DocumentRoot \"c:/wamp/www/shop\""), std::string::npos);
}

// A disabled service refuses every start; the tool says so at once instead
// of retrying.
TEST_F(ServiceRestartTest, ADisabledServiceIsReportedWithoutWaiting) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DISABLED));
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + SCP2 + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(took, seconds(5));
    EXPECT_EQ(events(), "");
}

}  // namespace
}  // namespace docroot::testing
