// A switch, in order: rewrite the configuration for the project, let the
// server check it, put it in place, restart the service.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/service_manager.h"
#include "projects/projects.h"
#include "switching/restart.h"

namespace docroot {

inline constexpr const char* CONFIG_TEMP_FILE = "data/httpd-temp.cfg";

enum class SwitchResult {
    Switched,     // in place; `restart` tells how the restart went
    ReadFailed,   // the configuration could not be read
    WriteFailed,  // the rewritten configuration could not be written or put in place
    Refused,      // the server refused the rewritten configuration
};

struct SwitchOutcome {
    SwitchResult result = SwitchResult::Switched;
    os::FileError error;
    std::vector<std::string> serverLines;  // the server's answer, when it refused
    RestartOutcome restart;
};

// Until the new configuration is in place nothing is changed; `applied`
// runs once it is, before the restart.
SwitchOutcome switchProject(const std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
                            const RetryClock& clock, const std::function<void()>& applied);

}  // namespace docroot
