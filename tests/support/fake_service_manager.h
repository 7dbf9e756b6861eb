// A scripted, recording stand-in for the service manager, and a clock that
// moves only when the code under test sleeps.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "os/service_manager.h"
#include "switching/restart.h"

namespace docroot::testing {

class FakeServiceManager final : public os::ServiceManager {
public:
    bool connects = true;
    bool opensForStop = true;
    // Answers to the start requests in turn; the last one repeats.
    std::vector<os::StartResult> startAnswers{os::StartResult::Accepted};
    // Answers to the state queries in turn; the last one repeats.
    std::vector<os::ServiceState> stateAnswers{os::ServiceState::Running};
    std::vector<std::string> calls;
    int startRequests = 0;
    int stateQueries = 0;

    bool connect() override {
        calls.push_back("connect");
        connected_ = connects;
        return connects;
    }
    os::StopResult stop(const std::string& name) override {
        calls.push_back("stop " + name);
        return connected_ && opensForStop ? os::StopResult::Requested : os::StopResult::CannotOpen;
    }
    os::StartResult start(const std::string& name) override {
        if (startRequests++ == 0) {
            calls.push_back("start " + name);
        }
        return connected_ ? answer(startAnswers, startRequests) : os::StartResult::CannotOpen;
    }
    os::ServiceState state(const std::string& name) override {
        if (stateQueries++ == 0) {
            calls.push_back("state " + name);
        }
        return connected_ ? answer(stateAnswers, stateQueries) : os::ServiceState::CannotOpen;
    }

private:
    template <typename T>
    static T answer(const std::vector<T>& answers, int count) {
        const auto index = static_cast<std::size_t>(count - 1);
        return answers[index < answers.size() ? index : answers.size() - 1];
    }

    bool connected_ = false;
};

struct FakeClock {
    std::chrono::steady_clock::time_point time{};
    std::vector<std::chrono::milliseconds> sleeps;

    RetryClock retryClock() {
        return RetryClock{[this] { return time; },
                          [this](std::chrono::milliseconds pause) {
                              sleeps.push_back(pause);
                              time += pause;
                          }};
    }
};

}  // namespace docroot::testing
