// Which service a switch restarts, and what that service's server reads:
// of the two names the web server's service has, the one that runs the
// stored httpd.conf, else the one running, else SERVICE_NAME.
#pragma once

#include <string>

#include "apache/server_program.h"
#include "apache/service_command.h"
#include "os/service_manager.h"

namespace docroot {

inline constexpr const char* SERVICE_NAME = "wampapache";
// The name the 64-bit installs give the service.
inline constexpr const char* SERVICE_NAME_64 = "wampapache64";

// Why the service was chosen where both names exist.
enum class ServiceChoice {
    Only,            // only one of the names exists (or neither, or no connection)
    RunsStoredConf,  // only its server reads the stored httpd.conf
    Running,         // neither or both read it; only it runs
    ByDefault,       // nothing tells them apart: SERVICE_NAME
};

struct FoundService {
    std::string name = SERVICE_NAME;
    bool connected = false;  // false: no connection to the service manager
    // What the manager reports of it: NoSuchService where neither name
    // exists (`name` is then SERVICE_NAME), Unknown without a connection.
    os::ServiceState state = os::ServiceState::Unknown;
    ServiceChoice choice = ServiceChoice::Only;
    std::string passedOver;  // where both exist: the other one
    // What its server reads, where its registration can be read.
    ServiceServer server;
};

// Finds the service, asking the manager (and on Windows the service's
// server program) about both names. `storedConf` may be empty.
FoundService findService(os::ServiceManager& manager, ServerProgram& server, const std::string& storedConf);

// True when the service's server is known to read another configuration
// file than `storedConf`, one that passes the location check.
bool runsOtherConf(const FoundService& service, const std::string& storedConf);

}  // namespace docroot
