#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_service_manager.h"
#include "support/test_support.h"

namespace docroot {
namespace {

namespace fs = std::filesystem;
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

    void run() { outcome = restartService(manager, clock.retryClock(), RestartTarget{"wampapache", "", ""}); }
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
        const RestartOutcome outcome =
            restartService(*c.manager, clock.retryClock(), RestartTarget{"wampapache", "", ""});
        EXPECT_EQ(outcome.connected, c.connected);
        EXPECT_EQ(outcome.result, RestartResult::CannotOpen);
        EXPECT_EQ(c.manager->calls, c.calls);
    }
}

TEST(RestartService, RestartsTheServiceItIsGivenAlone) {
    const struct {
        const char* name;
        bool oneJob;
        std::vector<std::string> unknown;
        RestartResult result;
        Calls calls;
    } cases[] = {
        {"the 64-bit service", false, {"wampapache"}, RestartResult::Started,
         {"connect", "stop wampapache64", "start wampapache64", "state wampapache64"}},
        {"the 64-bit service, one job", true, {"wampapache"}, RestartResult::Started,
         {"connect", "restart wampapache64", "state wampapache64"}},
        {"no such service", false, {"wampapache64"}, RestartResult::CannotOpen, {"connect", "stop wampapache64"}},
        {"no such service, one job", true, {"wampapache64"}, RestartResult::CannotOpen,
         {"connect", "restart wampapache64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager manager;
        FakeClock clock;
        manager.restartsInOneJob = c.oneJob;
        manager.unknown = c.unknown;
        const RestartOutcome outcome =
            restartService(manager, clock.retryClock(), RestartTarget{"wampapache64", "", ""});
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.service, "wampapache64");
        EXPECT_EQ(manager.calls, c.calls);
    }
}

// A disabled service would refuse the start once stopped: it is neither
// stopped nor started, whichever way the manager restarts.
TEST(RestartService, ADisabledServiceIsLeftAsItIs) {
    for (const bool oneJob : {false, true}) {
        Restart restart;
        restart.manager.restartsInOneJob = oneJob;
        restart.manager.configs["wampapache"] = testing::serverReading("/srv/conf/httpd.conf", true);
        restart.run();
        EXPECT_EQ(restart.outcome.result, RestartResult::Disabled);
        EXPECT_EQ(restart.manager.calls, Calls{"connect"});
    }
}

// After a start that failed, what the server's error log got since the
// restart began; its ErrorLog is found through the configuration.
TEST(RestartService, AStartThatFailedBringsTheErrorLogsNewLines) {
    testing::ScopedTempDir temp;
    const fs::path conf = temp.path / "conf" / "httpd.conf";
    const fs::path log = temp.path / "logs" / "error.log";
    fs::create_directories(conf.parent_path());
    fs::create_directories(log.parent_path());
    testing::writeFile(conf, "ServerRoot \"" + temp.path.string() + "\"\nErrorLog logs/error.log\n");
    for (const os::ServiceState state : {STOPPED, RUNNING}) {
        testing::writeFile(log, "[old] a line from before\n");
        Restart restart;
        restart.manager.stateAnswers = {state};
        // The server writes to its log while it comes up.
        restart.manager.onStart = [&] {
            testing::writeFile(log, testing::readFile(log) + "[new] no listening sockets\n");
        };
        restart.outcome =
            restartService(restart.manager, restart.clock.retryClock(), RestartTarget{"wampapache", conf.string(), ""});
        EXPECT_EQ(restart.outcome.errorLog, (temp.path / "logs" / "error.log").string());
        EXPECT_EQ(restart.outcome.errorLogLines.lines, state == STOPPED
                                                           ? std::vector<std::string>{"[new] no listening sockets"}
                                                           : std::vector<std::string>{});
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

// The graceful restart where the service has one, and the stop-and-start
// way where it has none, refuses it, or is left stopped or on its old
// configuration by it; only a restart still pending at the limit is left
// as it is, since such a service cannot be stopped on Windows.
TEST(RestartService, GracefullyWhereTheServiceTakesItElseByAStopAndAStart) {
    constexpr auto REFUSED = os::StartResult::Refused;
    const struct {
        const char* name;
        RestartWay asked;
        std::vector<os::StartResult> graceful;  // none: the service has no graceful restart
        std::vector<os::ServiceState> states;
        bool keepsOldConfiguration;
        RestartWay way;
        RestartResult result;
        Calls calls;
    } cases[] = {
        {"taken", RestartWay::Graceful, {ACCEPTED}, {STARTING, RUNNING}, false, RestartWay::Graceful,
         RestartResult::Started, {"connect", "graceful wampapache", "state wampapache", "graceful failed? wampapache"}},
        {"retried while the unit is busy", RestartWay::Graceful, {STILL, ACCEPTED}, {RUNNING}, false,
         RestartWay::Graceful, RestartResult::Started,
         {"connect", "graceful wampapache", "state wampapache", "graceful failed? wampapache"}},
        {"none", RestartWay::Graceful, {}, {RUNNING}, false, RestartWay::StopAndStart, RestartResult::Started,
         {"connect", "stop wampapache", "start wampapache", "state wampapache"}},
        {"refused", RestartWay::Graceful, {REFUSED}, {RUNNING}, false, RestartWay::StopAndStart,
         RestartResult::Started,
         {"connect", "graceful wampapache", "stop wampapache", "start wampapache", "state wampapache"}},
        {"the service stopped in it", RestartWay::Graceful, {ACCEPTED}, {STOPPED, RUNNING}, false,
         RestartWay::StopAndStart, RestartResult::Started,
         {"connect", "graceful wampapache", "state wampapache", "stop wampapache", "start wampapache"}},
        {"the old configuration kept", RestartWay::Graceful, {ACCEPTED}, {RUNNING}, true, RestartWay::StopAndStart,
         RestartResult::Started,
         {"connect", "graceful wampapache", "state wampapache", "graceful failed? wampapache", "stop wampapache",
          "start wampapache"}},
        {"still pending at the limit", RestartWay::Graceful, {ACCEPTED}, {STARTING}, false, RestartWay::Graceful,
         RestartResult::NotStarted, {"connect", "graceful wampapache", "state wampapache"}},
        {"the stop and start asked for", RestartWay::StopAndStart, {ACCEPTED}, {RUNNING}, false,
         RestartWay::StopAndStart, RestartResult::Started,
         {"connect", "stop wampapache", "start wampapache", "state wampapache"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart restart;
        restart.manager.gracefulAnswers = c.graceful;
        restart.manager.gracefulFails = c.keepsOldConfiguration;
        restart.manager.stateAnswers = c.states;
        restart.outcome = restartService(restart.manager, restart.clock.retryClock(),
                                         RestartTarget{"wampapache", "", ""}, c.asked);
        EXPECT_EQ(restart.outcome.way, c.way);
        EXPECT_EQ(restart.outcome.result, c.result);
        EXPECT_EQ(restart.manager.calls, c.calls);
    }
}

// An interrupt ends the wait for a graceful restart as it ends the wait for
// a start: nothing is left half done.
TEST(RestartService, AnInterruptEndsTheWaitForAGracefulRestart) {
    Restart restart;
    restart.manager.gracefulAnswers = {ACCEPTED};
    restart.manager.stateAnswers = {STARTING};
    restart.clock.interruptAfter = 1;
    restart.run();
    EXPECT_EQ(restart.outcome.way, RestartWay::Graceful);
    EXPECT_EQ(restart.outcome.result, RestartResult::Interrupted);
    EXPECT_EQ(restart.manager.calls, (Calls{"connect", "graceful wampapache", "state wampapache"}));
}

// The stop and start apart from the console: its answer stands for the
// tool's own stop and start, which follow only where no copy answered. No
// copy is started without a connection.
TEST(RestartService, TheStopAndStartRunApartWhereACopyAnswers) {
    const struct {
        const char* name;
        bool connects;
        std::optional<os::StartResult> copy;
        RestartResult result;
        Calls calls;
        int copies;
    } cases[] = {
        // The stand-in records no state query before a request of its own.
        {"started", true, ACCEPTED, RestartResult::Started, {"connect"}, 1},
        {"the service cannot be opened", true, os::StartResult::CannotOpen, RestartResult::CannotOpen, {"connect"}, 1},
        {"no copy", true, std::nullopt, RestartResult::Started,
         {"connect", "stop wampapache", "start wampapache", "state wampapache"}, 1},
        {"no connection", false, ACCEPTED, RestartResult::CannotOpen, {"connect", "stop wampapache"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart restart;
        restart.manager.connects = c.connects;
        int copies = 0;
        const StopAndStartApart apart = [&](const std::string& service) {
            EXPECT_EQ(service, "wampapache");
            ++copies;
            return c.copy;
        };
        restart.outcome = restartService(restart.manager, restart.clock.retryClock(),
                                         RestartTarget{"wampapache", "", ""}, RestartWay::Graceful, apart);
        EXPECT_EQ(restart.outcome.result, c.result);
        EXPECT_EQ(restart.manager.calls, c.calls);
        EXPECT_EQ(copies, c.copies);
    }
    for (const auto answer : {ACCEPTED, STILL, os::StartResult::Refused, os::StartResult::NoSuchService,
                              os::StartResult::CannotOpen}) {
        EXPECT_EQ(answerOfExitStatus(exitStatusOf(answer)), answer);
    }
    // A copy that crashed, or was ended, gave no answer.
    for (const int status : {0, 1, 3, 255}) {
        EXPECT_EQ(answerOfExitStatus(status), std::nullopt) << status;
    }
}

}  // namespace
}  // namespace docroot
