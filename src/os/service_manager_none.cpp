// For a system whose service manager the tool does not drive: there is no
// connection, so a switch replaces the files and says that the service must
// be restarted by hand ([Error #SCP-1]).
#include "os/service_manager.h"

namespace docroot::os {

namespace {

class NoServiceManager final : public ServiceManager {
public:
    bool connect() override { return false; }
    StopResult stop(const std::string&) override { return StopResult::CannotOpen; }
    StartResult start(const std::string&) override { return StartResult::CannotOpen; }
    std::optional<StartResult> restart(const std::string&) override { return std::nullopt; }
    std::optional<StartResult> gracefulRestart(const std::string&) override { return std::nullopt; }
    bool gracefulRestartFailed(const std::string&) override { return false; }
    ServiceState state(const std::string&) override { return ServiceState::CannotOpen; }
    std::optional<ServiceConfig> config(const std::string&) override { return std::nullopt; }
    std::optional<std::chrono::system_clock::time_point> runningSince(const std::string&) override {
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager() { return std::make_unique<NoServiceManager>(); }

}  // namespace docroot::os
