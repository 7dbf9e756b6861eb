// Read-only looks for the status: what the configuration points the server
// at, and whether the service runs. Nothing here changes anything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apache/server_program.h"
#include "config_location/config_location.h"
#include "files/data_folder.h"
#include "files/settled_read.h"
#include "os/file.h"
#include "os/service_manager.h"
#include "projects/projects.h"
#include "switching/service_choice.h"
#include "text/line_reader.h"

namespace docroot {

// The main server's DocumentRoot as the server reads it: the last
// DocumentRoot directive outside every <VirtualHost> block, its quotes and
// escapes taken off and ${NAME} replaced by the value of a `Define` before
// it. None when there is no such directive.
std::optional<std::string> mainDocumentRoot(LineReader& in);

// The main server's value of each directive in `names` read the same way,
// by the name as given; a directive that is not there has none.
std::map<std::string, std::string, std::less<>> mainServerValues(LineReader& in,
                                                                 const std::vector<std::string_view>& names);

// The file the main server of `httpdConfPath` logs its errors to: its
// ErrorLog under its ServerRoot (else under `serverRoot`, else under the
// folder above the configuration's folder), logs/error.log there without
// one. Empty where the log is no file (a pipe, syslog) or the configuration
// cannot be read. A plain read of httpd.conf itself.
std::string errorLogOf(const std::string& httpdConfPath, const std::string& serverRoot);

// A virtual host that answers for localhost, and its DocumentRoot.
struct HostRoot {
    std::string file;  // where it is defined
    std::optional<std::string> root;
};

// The main server's DocumentRoot of a configuration file, as read.
struct ConfiguredRoot {
    bool read = false;  // false: the configuration could not be read
    os::FileError error;
    std::optional<std::string> root;
};

ConfiguredRoot readMainDocumentRoot(const std::string& httpdConfPath);

// The virtual hosts that answer for localhost, found as a switch finds
// them, by asking the server's program; none without it.
std::vector<HostRoot> localhostHostRoots(const std::string& httpdConfPath, ServerProgram& server);

// Everything the status tells, gathered in order; each look is taken only
// where the ones before it succeeded.
struct Status {
    LoadedProjects projects;
    StoredLocation location;              // once the projects were read
    LocationCheckOutcome check;           // of the stored location, once read
    ConfiguredRoot root;                  // where the location is usable
    std::vector<HostRoot> hosts;          // where its root was read
    std::optional<FoundService> service;  // once the location was read
    // Whether the running server started before the last change of a file a
    // switch replaces; nothing where either time cannot be read.
    std::optional<bool> restartPending;
};

// Reads that another instance may meet in the middle of a replace take a
// second look through `secondLook`.
Status gatherStatus(const DataFolder& data, os::ServiceManager& manager, ServerProgram& server,
                    const SecondLook& secondLook);

// The main DocumentRoot of the httpd.conf at `httpdConfPath`, when that is a usable one.
std::optional<std::string> liveRoot(const std::string& httpdConfPath);

}  // namespace docroot
