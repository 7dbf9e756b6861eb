// Read-only looks for the status: what the configuration points the server
// at, and whether the service runs. Nothing here changes anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/service_manager.h"
#include "text/line_reader.h"

namespace docroot {

// The main server's DocumentRoot as the server reads it: the last
// DocumentRoot directive outside every <VirtualHost> block, its quotes and
// escapes taken off and ${NAME} replaced by the value of a `Define` before
// it. None when there is no such directive.
std::optional<std::string> mainDocumentRoot(LineReader& in);

// A virtual host that answers for localhost, and its DocumentRoot.
struct HostRoot {
    std::string file;  // where it is defined
    std::optional<std::string> root;
};

struct DocumentRoots {
    bool read = false;  // false: the configuration could not be read
    os::FileError error;
    std::optional<std::string> main;
};

DocumentRoots readDocumentRoots(const std::string& httpdConfPath);

// The virtual hosts that answer for localhost, found as a switch finds
// them, by asking the server's program; none without it.
std::vector<HostRoot> localhostHostRoots(const std::string& httpdConfPath);

struct ServiceStatus {
    std::string name;  // the service the restart would use
    os::ServiceState state = os::ServiceState::Unknown;
};

// What the service manager reports of the service a restart would use:
// SERVICE_NAME, or SERVICE_NAME_64 where it knows no SERVICE_NAME. Unknown
// without a connection to it.
ServiceStatus serviceState(os::ServiceManager& manager);

}  // namespace docroot
