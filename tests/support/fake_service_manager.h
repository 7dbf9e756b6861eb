// A scripted, recording stand-in for the service manager, and a clock that
// moves only when the code under test sleeps.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "switching/restart.h"
#include "switching/service_manager.h"

namespace docroot::testing {

class FakeServiceManager final : public ServiceManager {
public:
    bool connects = true;
    bool opensForStop = true;
    bool opensForStart = true;
    // Answers to the start requests in turn; the last one repeats.
    std::vector<StartResult> startAnswers{StartResult::Accepted};
    bool opensForQuery = true;
    // Answers to the state queries in turn; the last one repeats.
    std::vector<ServiceState> stateAnswers{ServiceState::Running};
    std::vector<std::string> calls;
    int startRequests = 0;
    int stateQueries = 0;

    bool connect() override {
        calls.push_back("connect");
        connected_ = connects;
        return connects;
    }
    bool openService(const std::string& name, ServiceAccess access) override {
        switch (access) {
            case ServiceAccess::Stop:
                calls.push_back("open-stop " + name);
                return connected_ && opensForStop;
            case ServiceAccess::Start:
                calls.push_back("open-start " + name);
                return connected_ && opensForStart;
            case ServiceAccess::Query:
                calls.push_back("open-query " + name);
                return connected_ && opensForQuery;
        }
        return false;
    }
    void requestStop() override { calls.push_back("stop"); }
    StartResult requestStart() override {
        const auto index = static_cast<std::size_t>(startRequests++);
        return startAnswers[index < startAnswers.size() ? index : startAnswers.size() - 1];
    }
    ServiceState queryState() override {
        const auto index = static_cast<std::size_t>(stateQueries++);
        return stateAnswers[index < stateAnswers.size() ? index : stateAnswers.size() - 1];
    }
    void closeService() override { calls.push_back("close"); }
    void disconnect() override { calls.push_back("disconnect"); }

private:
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
