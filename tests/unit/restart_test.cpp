#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/fake_service_manager.h"
#include "support/test_support.h"

namespace docroot {
namespace {

using testing::FakeClock;
using testing::FakeServiceManager;
using Calls = std::vector<std::string>;
constexpr auto STILL = StartResult::StillStopping;
const std::string STARTED = "Service started successfully!\n";
const std::string SCP2 = "\nUnable to start service. You will need to do so manually. [Error #SCP-2]\n";
const std::string SCP3 =
    "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";
constexpr auto RUNNING = ServiceState::Running;
constexpr auto STARTING = ServiceState::Starting;
constexpr auto STOPPED = ServiceState::Stopped;

struct Restart {
    FakeServiceManager manager;
    FakeClock clock;
    std::string output;

    void run() {
        testing::CapturedConsole console("");
        restartService(console.console, manager, clock.retryClock());
        output = console.output();
    }
};

TEST(RestartService, StopsThenStartsAStoppedServiceAtOnce) {
    Restart restart;
    restart.run();
    EXPECT_EQ(restart.output, STARTED);
    EXPECT_EQ(restart.manager.calls, (Calls{"connect", "open-stop wampapache", "stop", "close", "open-start wampapache",
                                            "close", "open-query wampapache", "close", "disconnect"}));
    EXPECT_TRUE(restart.clock.sleeps.empty());
}

TEST(RestartService, RetriesWhileTheStopCompletesAndReportsSuccessOnce) {
    Restart restart;
    restart.manager.startAnswers = {STILL, STILL, STILL, StartResult::Accepted};
    restart.run();
    EXPECT_EQ(restart.output, STARTED);
    EXPECT_EQ(restart.manager.startRequests, 4);
    EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(3, START_RETRY_PAUSE));
}

TEST(RestartService, GivesUpAtOnceOnARefusalThatWaitingCannotClear) {
    Restart restart;
    restart.manager.startAnswers = {STILL, StartResult::Refused, StartResult::Accepted};
    restart.run();
    EXPECT_EQ(restart.output, SCP2);
    EXPECT_EQ(restart.manager.startRequests, 2);
    EXPECT_EQ(restart.manager.calls.back(), "disconnect");
}

TEST(RestartService, GivesUpWhenTheServiceNeverBecomesStartable) {
    Restart restart;
    restart.manager.startAnswers = {STILL};
    restart.run();
    EXPECT_EQ(restart.output, SCP2);
    EXPECT_EQ(restart.clock.time.time_since_epoch(), START_RETRY_LIMIT);
    EXPECT_EQ(restart.manager.startRequests, START_RETRY_LIMIT / START_RETRY_PAUSE + 1);
}

TEST(RestartService, SuccessWaitsUntilTheServiceIsReportedRunning) {
    struct Case {
        const char* name;
        bool opensForQuery;
        std::vector<ServiceState> states;
        std::string output;
        int queries;
    };
    const int allQueries = START_WAIT_LIMIT / START_RETRY_PAUSE + 1;
    const Case cases[] = {
        {"comes up after a while", true, {STARTING, STARTING, RUNNING}, STARTED, 3},
        {"runs, then stops", true, {STARTING, STOPPED, RUNNING}, SCP3, 2},
        {"fails at once", true, {STOPPED}, SCP3, 1},
        {"never reports running within the bound", true, {STARTING}, SCP2, allQueries},
        {"state cannot be read", true, {STARTING, ServiceState::Unknown}, STARTED, 2},
        {"no right to read the state", false, {STOPPED}, STARTED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart restart;
        restart.manager.opensForQuery = c.opensForQuery;
        restart.manager.stateAnswers = c.states;
        restart.run();
        EXPECT_EQ(restart.output, c.output);
        EXPECT_EQ(restart.manager.stateQueries, c.queries);
        EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(
                                            static_cast<std::size_t>(std::max(c.queries - 1, 0)), START_RETRY_PAUSE));
        EXPECT_EQ(restart.manager.calls.back(), "disconnect");
    }
}

TEST(RestartService, TheWaitForRunningFollowsTheStartRetries) {
    Restart restart;
    restart.manager.startAnswers = {STILL, StartResult::Accepted};
    restart.manager.stateAnswers = {STARTING, RUNNING};
    restart.run();
    EXPECT_EQ(restart.output, STARTED);
    EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(2, START_RETRY_PAUSE));
}

// The fatal path ends the process; its output goes to stderr here so that
// the death test can see it.
void restartOnStderr(FakeServiceManager& manager) {
    Console console{readerFromText(""), stderr};
    FakeClock clock;
    restartService(console, manager, clock.retryClock());
}

TEST(RestartServiceDeathTest, WithoutAConnectionReportsBothErrors) {
    FakeServiceManager manager;
    manager.connects = false;
    EXPECT_EXIT(restartOnStderr(manager), ::testing::ExitedWithCode(1),
                "^\nUnable to restart service. You will need to do so manually. \\[Error #SCP-1\\]\n"
                "Fatal Error: Unable to open service.\n$");
}

TEST(RestartServiceDeathTest, AServiceThatCannotBeOpenedIsFatal) {
    FakeServiceManager stopDenied;
    stopDenied.opensForStop = false;
    EXPECT_EXIT(restartOnStderr(stopDenied), ::testing::ExitedWithCode(1), "^Fatal Error: Unable to open service.\n$");

    FakeServiceManager startDenied;
    startDenied.opensForStart = false;
    EXPECT_EXIT(restartOnStderr(startDenied), ::testing::ExitedWithCode(1), "^Fatal Error: Unable to open service.\n$");
}

}  // namespace
}  // namespace docroot
