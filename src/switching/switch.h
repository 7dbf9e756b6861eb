// A switch, in order: rewrite the configuration for the project (and the
// virtual hosts that answer for localhost, where the server has them), let
// the server check the result, put every changed file in place, restart.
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
    ReadFailed,   // a configuration file could not be read
    WriteFailed,  // a rewritten file could not be written or put in place
    Refused,      // the server refused the rewritten configuration
};

struct SwitchOutcome {
    SwitchResult result = SwitchResult::Switched;
    os::FileError error;
    std::vector<std::string> serverLines;  // the server's answer, when it refused
    std::vector<std::string> alsoChanged;  // the files besides httpd.conf that now point at the project
    RestartOutcome restart;
};

// Until every new file is in place nothing is changed; `applied` runs once
// they are, before the restart, with the files changed besides httpd.conf.
SwitchOutcome switchProject(const std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
                            const RetryClock& clock,
                            const std::function<void(const std::vector<std::string>& alsoChanged)>& applied);

}  // namespace docroot
