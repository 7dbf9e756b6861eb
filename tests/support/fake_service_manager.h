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
    std::vector<std::string> calls;
    int startRequests = 0;

    bool connect() override {
        calls.push_back("connect");
        connected_ = connects;
        return connects;
    }
    bool openService(const std::string& name, ServiceAccess access) override {
        const bool stop = access == ServiceAccess::Stop;
        calls.push_back(std::string(stop ? "open-stop " : "open-start ") + name);
        return connected_ && (stop ? opensForStop : opensForStart);
    }
    void requestStop() override { calls.push_back("stop"); }
    StartResult requestStart() override {
        const auto index = static_cast<std::size_t>(startRequests++);
        return startAnswers[index < startAnswers.size() ? index : startAnswers.size() - 1];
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
