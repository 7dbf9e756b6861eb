// Apache's graceful restart through the stand-in manager: a real server
// switched while clients ask it for pages without a pause, and the
// stop-and-start way where the unit has no reload command.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/apache_layouts.h"
#include "e2e/e2e_support.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;

constexpr int CLIENTS = 2;
// The loop ends here at the latest, whatever the switches do.
constexpr std::chrono::seconds LOOP_LIMIT{60};
constexpr milliseconds SERVED_LIMIT{10000};

// One GET of "/" on a connection of its own: the page, or why there was
// none ("refused", "reset", "no answer", ...), with the time it began.
struct Request {
    std::chrono::steady_clock::time_point began;
    bool answered = false;
    std::string pageOrWhy;
};

Request ask(int port) {
    const auto began = std::chrono::steady_clock::now();
    HttpAnswer answer = httpGetFor(port, "/");
    const bool answered = answer.status == 200;
    return Request{began, answered,
                   answered             ? std::move(answer.body)
                   : answer.why.empty() ? "status " + std::to_string(answer.status)
                                        : std::move(answer.why)};
}

// Clients that ask for "/" one request after another, each on a connection
// of its own, until stopped.
class RequestLoop {
public:
    explicit RequestLoop(int port) : start_(std::chrono::steady_clock::now()) {
        const auto deadline = start_ + LOOP_LIMIT;
        for (int client = 0; client < CLIENTS; ++client) {
            threads_.emplace_back([this, port, deadline] {
                // The test's signals (its children's ends) go to its own
                // thread, not into a wait for an answer here.
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                    Request request = ask(port);
                    const std::lock_guard<std::mutex> guard(lock_);
                    if (request.answered) {
                        answered_.push_back(std::move(request.pageOrWhy));
                    } else {
                        failed_.push_back(std::move(request));
                    }
                }
            });
        }
    }
    ~RequestLoop() { stop(); }
    RequestLoop(const RequestLoop&) = delete;
    RequestLoop& operator=(const RequestLoop&) = delete;

    void stop() {
        stop_ = true;
        for (auto& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    std::size_t answered() {
        const std::lock_guard<std::mutex> guard(lock_);
        return answered_.size();
    }
    std::size_t failed() {
        const std::lock_guard<std::mutex> guard(lock_);
        return failed_.size();
    }
    // Each request that got no page: when, from the loop's start, and why.
    std::string failures() {
        const std::lock_guard<std::mutex> guard(lock_);
        std::string text;
        for (const auto& request : failed_) {
            const auto at = std::chrono::duration_cast<milliseconds>(request.began - start_).count();
            text += "  at " + std::to_string(at) + " ms: " + request.pageOrWhy + "\n";
        }
        return text;
    }
    // The page of the latest answer.
    std::string latest() {
        const std::lock_guard<std::mutex> guard(lock_);
        return answered_.empty() ? std::string() : answered_.back();
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> answered_;  // their pages
    std::vector<Request> failed_;
    std::vector<std::thread> threads_;
};

std::size_t countOf(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
}

TEST(GracefulRestartTest, ASwitchUnderARequestLoopDropsNoRequest) {
    const ServedLayout served(ApacheLayoutKind::CurrentWamp);
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    ASSERT_EQ(served.get("/").status, 200) << served.failureContext();
    RequestLoop loop(served.layout.port);
    const struct {
        std::vector<std::string> args;
        fs::path project;
    } steps[] = {
        {{"switch", "project a"}, served.layout.projectA},
        {{"switch", "project b"}, served.layout.projectB},
        {{"undo"}, served.layout.projectA},
        {{"switch", "project b"}, served.layout.projectB},
    };
    for (const auto& step : steps) {
        const std::size_t before = loop.answered();
        const CommandResult switched = runWithArguments(served.work, step.args, env);
        ASSERT_EQ(switched.status, 0) << switched.out << switched.err << served.failureContext();
        EXPECT_NE(switched.out.find("Service started successfully!\n"), std::string::npos) << switched.out;
        // The loop serves the new project soon after, having gone on meanwhile.
        EXPECT_TRUE(waitUntil([&] { return loop.latest() == pageOf(step.project); }, SERVED_LIMIT, milliseconds(5)))
            << served.failureContext();
        EXPECT_GT(loop.answered(), before);
    }
    loop.stop();
    EXPECT_EQ(loop.failed(), 0u) << "of " << loop.answered() + loop.failed() << " requests:\n"
                                 << loop.failures() << served.failureContext();
    const auto events = managerEvents(served.manager);
    EXPECT_EQ(countOf(events, "reload"), std::size(steps)) << served.failureContext();
    EXPECT_EQ(countOf(events, "restart") + countOf(events, "stop"), 0u) << served.failureContext();

    // Asked for, the stop and start it is.
    const CommandResult restarted = runWithArguments(served.work, {"restart", "--stop-start"}, env);
    EXPECT_EQ(restarted.status, 0) << restarted.err;
    EXPECT_EQ(countOf(managerEvents(served.manager), "restart"), 1u) << served.failureContext();
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.projectB)) << served.failureContext();
}

// Without a reload command the unit is restarted as one job; the document
// and the history say which way the restart took.
TEST(GracefulRestartTest, TheStopAndStartTakesOverWhereTheUnitHasNoReloadCommand) {
    const ServedLayout served(ApacheLayoutKind::Apache24Default, {"--no-reload"});
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    const CommandResult switched = runWithArguments(served.work, {"switch", "project b", "--json"}, env);
    ASSERT_EQ(switched.status, 0) << switched.err << served.failureContext();
    const nlohmann::json change = nlohmann::json::parse(switched.out);
    EXPECT_EQ(change["restart"], "started");
    EXPECT_EQ(change["restartWay"], "stopAndStart");
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.projectB)) << served.failureContext();
    const auto events = managerEvents(served.manager);
    EXPECT_EQ(countOf(events, "restart"), 1u) << served.failureContext();
    EXPECT_EQ(countOf(events, "reload"), 0u) << served.failureContext();
    const CommandResult history = runWithArguments(served.work, {"history"}, env);
    EXPECT_NE(history.out.find(" -> Project B  (stopped and started)\n"), std::string::npos) << history.out;
}

}  // namespace
}  // namespace docroot::testing
