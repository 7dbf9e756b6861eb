/*
 * Picks which of two fixed service names stands for the web server, and tells whether the picked
 * one reads another configuration than the stored one. The choice needs a connection to the
 * service manager; it then goes by which services exist, which one reads the stored file and which
 * one is running.
 */
#include "switching/service_choice.h"

#include "config_location/config_location.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

// A service whose settings cannot be read gives an empty ServiceServer, so its configuration file
// counts as unknown.
ServiceServer serverOf(os::ServiceManager& manager, ServerProgram& server, const std::string& name) {
    const std::optional<os::ServiceConfig> config = manager.config(name);
    return config ? serviceServer(name, *config, server) : ServiceServer{};
}

}  // namespace

FoundService findService(os::ServiceManager& manager, ServerProgram& server, const std::string& storedConf) {
    FoundService found;
    found.connected = manager.connect();
    if (!found.connected) {
        return found;
    }
    const os::ServiceState first = manager.state(SERVICE_NAME);
    const os::ServiceState second = manager.state(SERVICE_NAME_64);
    // Any state but NoSuchService counts as existing, even one that could not be determined.
    const bool firstExists = first != os::ServiceState::NoSuchService;
    const bool secondExists = second != os::ServiceState::NoSuchService;
    // With neither present, the first name is reported with the state NoSuchService, and no server
    // is looked up.
    if (!firstExists || !secondExists) {
        const bool useSecond = !firstExists && secondExists;
        found.name = useSecond ? SERVICE_NAME_64 : SERVICE_NAME;
        found.state = useSecond ? second : first;
        if (firstExists || secondExists) {
            found.server = serverOf(manager, server, found.name);
        }
        return found;
    }
    ServiceServer firstServer = serverOf(manager, server, SERVICE_NAME);
    ServiceServer secondServer = serverOf(manager, server, SERVICE_NAME_64);
    const bool firstRunsStored = sameFileAnyway(firstServer.configFile, storedConf);
    const bool secondRunsStored = sameFileAnyway(secondServer.configFile, storedConf);
    const bool firstRuns = first == os::ServiceState::Running;
    const bool secondRuns = second == os::ServiceState::Running;
    bool useSecond = false;
    // A test decides only when exactly one service passes it. If both read the stored file, the
    // first stopped and the second running, this one ties and the running test picks the second.
    if (firstRunsStored != secondRunsStored) {
        found.choice = ServiceChoice::RunsStoredConf;
        useSecond = secondRunsStored;
    } else if (firstRuns != secondRuns) {
        found.choice = ServiceChoice::Running;
        useSecond = secondRuns;
    } else {
        found.choice = ServiceChoice::ByDefault;
    }
    found.name = useSecond ? SERVICE_NAME_64 : SERVICE_NAME;
    found.passedOver = useSecond ? SERVICE_NAME : SERVICE_NAME_64;
    found.state = useSecond ? second : first;
    found.server = std::move(useSecond ? secondServer : firstServer);
    return found;
}

bool runsOtherConf(const FoundService& service, const std::string& storedConf) {
    const std::string& runs = service.server.configFile;
    // An unknown configuration file gives false, and validity is checked only for a file that
    // differs from the stored one.
    return !runs.empty() && !sameFileAnyway(runs, storedConf) && isValidHttpdConf(runs);
}

}  // namespace docroot
