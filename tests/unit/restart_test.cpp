#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_service_manager.h"

namespace docroot {
namespace {

using testing::FakeClock;
using testing::FakeServiceManager;
using Calls = std::vector<std::string>;
constexpr auto STILL = os::StartResult::StillStopping;
constexpr auto ACCEPTED = os::StartResult::Accepted;
constexpr auto RUNNING = os::ServiceState::Running;
constexpr auto STARTING = os::ServiceState::Starting;
constexpr auto STOPPED = os::ServiceState::Stopped;

struct Restart {
    FakeServiceManager manager;
    FakeClock clock;
    RestartOutcome outcome;

    void run() { outcome = restartService(manager, clock.retryClock()); }
};

TEST(RestartService, StopsThenStartsAStoppedServiceAtOnce) {
    Restart restart;
    restart.run();
    EXPECT_TRUE(restart.outcome.connected);
    EXPECT_EQ(restart.outcome.result, RestartResult::Started);
    EXPECT_EQ(restart.manager.calls,
              (Calls{"connect", "stop wampapache", "start wampapache", "state wampapache"}));
    EXPECT_TRUE(restart.clock.sleeps.empty());
}

TEST(RestartService, RetriesWhileTheStopCompletesAndReportsSuccessOnce) {
    Restart restart;
    restart.manager.startAnswers = {STILL, STILL, STILL, ACCEPTED};
    restart.run();
    EXPECT_EQ(restart.outcome.result, RestartResult::Started);
    EXPECT_EQ(restart.manager.startRequests, 4);
    EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(3, START_RETRY_PAUSE));
}

TEST(RestartService, GivesUpAtOnceOnARefusalThatWaitingCannotClear) {
    Restart restart;
    restart.manager.startAnswers = {STILL, os::StartResult::Refused, ACCEPTED};
    restart.run();
    EXPECT_EQ(restart.outcome.result, RestartResult::NotStarted);
    EXPECT_EQ(restart.manager.startRequests, 2);
    EXPECT_EQ(restart.manager.stateQueries, 0);
}

TEST(RestartService, GivesUpWhenTheServiceNeverBecomesStartable) {
    Restart restart;
    restart.manager.startAnswers = {STILL};
    restart.run();
    EXPECT_EQ(restart.outcome.result, RestartResult::NotStarted);
    EXPECT_EQ(restart.clock.time.time_since_epoch(), START_RETRY_LIMIT);
    EXPECT_EQ(restart.manager.startRequests, START_RETRY_LIMIT / START_RETRY_PAUSE + 1);
}

TEST(RestartService, SuccessWaitsUntilTheServiceIsReportedRunning) {
    struct Case {
        const char* name;
        std::vector<os::ServiceState> states;
        RestartResult result;
        int queries;
    };
    const int allQueries = START_WAIT_LIMIT / START_RETRY_PAUSE + 1;
    const Case cases[] = {
        {"comes up after a while", {STARTING, STARTING, RUNNING}, RestartResult::Started, 3},
        {"runs, then stops", {STARTING, STOPPED, RUNNING}, RestartResult::StoppedAgain, 2},
        {"fails at once", {STOPPED}, RestartResult::StoppedAgain, 1},
        {"never reports running within the bound", {STARTING}, RestartResult::NotStarted, allQueries},
        {"state cannot be read", {STARTING, os::ServiceState::Unknown}, RestartResult::Started, 2},
        {"no right to read the state", {os::ServiceState::CannotOpen}, RestartResult::Started, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart restart;
        restart.manager.stateAnswers = c.states;
        restart.run();
        EXPECT_EQ(restart.outcome.result, c.result);
        EXPECT_EQ(restart.manager.stateQueries, c.queries);
        EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(
                                            static_cast<std::size_t>(std::max(c.queries - 1, 0)), START_RETRY_PAUSE));
    }
}

TEST(RestartService, TheWaitForRunningFollowsTheStartRetries) {
    Restart restart;
    restart.manager.startAnswers = {STILL, ACCEPTED};
    restart.manager.stateAnswers = {STARTING, RUNNING};
    restart.run();
    EXPECT_EQ(restart.outcome.result, RestartResult::Started);
    EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(2, START_RETRY_PAUSE));
}

TEST(RestartService, AServiceThatCannotBeOpenedEndsTheRestart) {
    FakeServiceManager noConnection;
    noConnection.connects = false;
    FakeServiceManager stopDenied;
    stopDenied.opensForStop = false;
    FakeServiceManager startDenied;
    startDenied.startAnswers = {os::StartResult::CannotOpen};
    const struct {
        const char* name;
        FakeServiceManager* manager;
        bool connected;
        Calls calls;
    } cases[] = {
        {"no connection", &noConnection, false, {"connect", "stop wampapache"}},
        {"stop denied", &stopDenied, true, {"connect", "stop wampapache"}},
        {"start denied", &startDenied, true, {"connect", "stop wampapache", "start wampapache"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        const RestartOutcome outcome = restartService(*c.manager, clock.retryClock());
        EXPECT_EQ(outcome.connected, c.connected);
        EXPECT_EQ(outcome.result, RestartResult::CannotOpen);
        EXPECT_EQ(c.manager->calls, c.calls);
    }
}

TEST(RestartService, FallsBackToTheSixtyFourBitServiceOnlyWhereTheFirstIsUnknown) {
    const struct {
        const char* name;
        bool oneJob;
        std::vector<std::string> unknown;
        RestartResult result;
        Calls calls;
    } cases[] = {
        {"only the 64-bit service", false, {"wampapache"}, RestartResult::Started,
         {"connect", "stop wampapache", "stop wampapache64", "start wampapache64", "state wampapache64"}},
        {"both: the first is used", false, {}, RestartResult::Started,
         {"connect", "stop wampapache", "start wampapache", "state wampapache"}},
        {"neither", false, {"wampapache", "wampapache64"}, RestartResult::CannotOpen,
         {"connect", "stop wampapache", "stop wampapache64"}},
        {"only the 64-bit service, one job", true, {"wampapache"}, RestartResult::Started,
         {"connect", "restart wampapache", "restart wampapache64", "state wampapache64"}},
        {"both, one job", true, {}, RestartResult::Started,
         {"connect", "restart wampapache", "state wampapache"}},
        {"neither, one job", true, {"wampapache", "wampapache64"}, RestartResult::CannotOpen,
         {"connect", "restart wampapache", "restart wampapache64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart restart;
        restart.manager.restartsInOneJob = c.oneJob;
        restart.manager.unknown = c.unknown;
        restart.run();
        EXPECT_EQ(restart.outcome.result, c.result);
        EXPECT_EQ(restart.manager.calls, c.calls);
    }
}

TEST(RestartService, OneJobIsRetriedWhileRefusedForABusyUnitThenAwaited) {
    Restart restart;
    restart.manager.restartsInOneJob = true;
    restart.manager.startAnswers = {STILL, STILL, ACCEPTED};
    restart.manager.stateAnswers = {STARTING, RUNNING};
    restart.run();
    EXPECT_EQ(restart.outcome.result, RestartResult::Started);
    EXPECT_EQ(restart.manager.calls, (Calls{"connect", "restart wampapache", "state wampapache"}));
    EXPECT_EQ(restart.manager.startRequests, 3);
    EXPECT_EQ(restart.clock.sleeps, std::vector<std::chrono::milliseconds>(3, START_RETRY_PAUSE));
}

// An interrupt never cuts the start requests short, since a service stopped
// and not started would stay down; once the start is accepted, the wait for
// running ends at the interrupt.
TEST(RestartService, AnInterruptEndsOnlyTheWaitForRunning) {
    Restart restart;
    restart.manager.startAnswers = {STILL, STILL, ACCEPTED};
    restart.manager.stateAnswers = {STARTING};
    restart.clock.interruptAfter = 1;
    restart.run();
    EXPECT_EQ(restart.outcome.result, RestartResult::Interrupted);
    EXPECT_EQ(restart.manager.startRequests, 3);
    EXPECT_EQ(restart.manager.stateQueries, 1);
}

}  // namespace
}  // namespace docroot
