// A scripted, recording stand-in for the service manager, and a clock that
// moves only when the code under test sleeps.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os/process.h"
#include "os/service_manager.h"
#include "switching/restart.h"

namespace docroot::testing {

// How the web server's service is registered to read `conf`, in the form of
// the platform the tests run on: httpd.exe as the Service Control Manager
// runs it, Debian's program as systemd does.
inline os::ServiceConfig serverReading(const std::string& conf, bool disabled = false) {
    const bool windows = os::PROGRAM_CONVENTION == os::ProgramConvention::Windows;
    return os::ServiceConfig{windows ? "C:\\Apache24\\bin\\httpd.exe" : "/usr/sbin/apache2",
                             {"-f", conf, "-k", windows ? "runservice" : "start"},
                             {},
                             disabled};
}

class FakeServiceManager final : public os::ServiceManager {
public:
    bool connects = true;
    bool opensForStop = true;
    // Names the manager knows no service of.
    std::vector<std::string> unknown;
    // Whether it restarts as one job; the start answers then answer the
    // restart requests.
    bool restartsInOneJob = false;
    // Answers to the graceful restart requests in turn, the last one
    // repeating; none: the service has no graceful restart.
    std::vector<os::StartResult> gracefulAnswers;
    // Whether the server kept its old configuration after one.
    bool gracefulFails = false;
    // Answers to the start requests in turn; the last one repeats.
    std::vector<os::StartResult> startAnswers{os::StartResult::Accepted};
    // Answers to the state queries in turn once a stop, start or restart
    // has been asked for; the last one repeats.
    std::vector<os::ServiceState> stateAnswers{os::ServiceState::Running};
    // What each service reports before that (a name not here: Running);
    // such queries are neither counted nor recorded.
    std::map<std::string, os::ServiceState> statesBefore;
    // How each service is registered; a name not here cannot be read.
    std::map<std::string, os::ServiceConfig> configs;
    // When each running service came up; a name not here: not told.
    std::map<std::string, std::chrono::system_clock::time_point> runningSinces;
    // Called at each start or restart request, as the service comes up.
    std::function<void()> onStart;
    std::vector<std::string> calls;
    int startRequests = 0;
    int gracefulRequests = 0;
    int stateQueries = 0;

    bool connect() override {
        calls.push_back("connect");
        connected_ = connects;
        return connects;
    }
    os::StopResult stop(const std::string& name) override {
        requested_ = true;
        calls.push_back("stop " + name);
        if (isUnknown(name)) {
            return os::StopResult::NoSuchService;
        }
        return connected_ && opensForStop ? os::StopResult::Requested : os::StopResult::CannotOpen;
    }
    os::StartResult start(const std::string& name) override { return startLike("start ", name); }
    std::optional<os::StartResult> restart(const std::string& name) override {
        if (!restartsInOneJob) {
            return std::nullopt;
        }
        return startLike("restart ", name);
    }
    std::optional<os::StartResult> gracefulRestart(const std::string& name) override {
        if (gracefulAnswers.empty()) {
            return std::nullopt;
        }
        requested_ = true;
        if (gracefulRequests++ == 0) {
            calls.push_back("graceful " + name);
        }
        if (onStart) {
            onStart();
        }
        return connected_ ? answer(gracefulAnswers, gracefulRequests) : os::StartResult::CannotOpen;
    }
    bool gracefulRestartFailed(const std::string& name) override {
        calls.push_back("graceful failed? " + name);
        return gracefulFails;
    }
    os::ServiceState state(const std::string& name) override {
        if (!requested_) {
            const auto before = statesBefore.find(name);
            return !connected_                    ? os::ServiceState::CannotOpen
                   : isUnknown(name)              ? os::ServiceState::NoSuchService
                   : before != statesBefore.end() ? before->second
                                                  : os::ServiceState::Running;
        }
        if (stateQueries++ == 0) {
            calls.push_back("state " + name);
        }
        if (isUnknown(name)) {
            return os::ServiceState::NoSuchService;
        }
        return connected_ ? answer(stateAnswers, stateQueries) : os::ServiceState::CannotOpen;
    }
    std::optional<os::ServiceConfig> config(const std::string& name) override {
        const auto found = configs.find(name);
        if (!connected_ || isUnknown(name) || found == configs.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::optional<std::chrono::system_clock::time_point> runningSince(const std::string& name) override {
        const auto found = runningSinces.find(name);
        if (!connected_ || isUnknown(name) || found == runningSinces.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    bool isUnknown(const std::string& name) const {
        return connected_ && std::find(unknown.begin(), unknown.end(), name) != unknown.end();
    }

    // Records the first request for each name; a service of an unknown name
    // is not requested again.
    os::StartResult startLike(const char* what, const std::string& name) {
        requested_ = true;
        if (onStart) {
            onStart();
        }
        if (isUnknown(name)) {
            calls.push_back(what + name);
            return os::StartResult::NoSuchService;
        }
        if (startRequests++ == 0) {
            calls.push_back(what + name);
        }
        return connected_ ? answer(startAnswers, startRequests) : os::StartResult::CannotOpen;
    }

    template <typename T>
    static T answer(const std::vector<T>& answers, int count) {
        const auto index = static_cast<std::size_t>(count - 1);
        return answers[index < answers.size() ? index : answers.size() - 1];
    }

    bool connected_ = false;
    bool requested_ = false;
};

struct FakeClock {
    std::chrono::steady_clock::time_point time{};
    std::vector<std::chrono::milliseconds> sleeps;
    // The user interrupts after this many sleeps; never when unset.
    std::optional<std::size_t> interruptAfter;

    RetryClock retryClock() {
        return RetryClock{[this] { return time; },
                          [this](std::chrono::milliseconds pause) {
                              sleeps.push_back(pause);
                              time += pause;
                          },
                          [this] { return interruptAfter && sleeps.size() >= *interruptAfter; }};
    }
};

}  // namespace docroot::testing
