// Read-only looks for the status: what the configuration points the server
// at, and whether the service runs. Nothing here changes anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apache/server_program.h"
#include "config_location/config_location.h"
#include "files/data_folder.h"
#include "files/settled_read.h"
#include "os/file.h"
#include "os/service_manager.h"
#include "projects/projects.h"
#include "switching/service_choice.h"

namespace docroot {

// A virtual host that answers for localhost, and its DocumentRoot.
struct HostRoot {
    std::string file;                    // where it is defined
    int line = 0;                        // of its <VirtualHost head
    std::vector<std::string> addresses;  // the head's: "*:80", "127.0.0.1:8080"
    std::string name;                    // the name the server knows it by; "" for none
    // Its own DocumentRoot, else the main server's, which it inherits.
    std::optional<std::string> root;
    bool inherited = false;
};

// The main server's DocumentRoot of a configuration file, as read.
struct ConfiguredRoot {
    bool read = false;  // false: the configuration could not be read
    os::FileError error;
    std::optional<std::string> root;
};

// The main server's DocumentRoot in httpd.conf alone: the last one outside
// every virtual host, with the Defines made before it.
ConfiguredRoot readMainDocumentRoot(const std::string& httpdConfPath);

// The server's own check of the configuration as it is.
struct CurrentCheck {
    bool refused = false;
    bool timedOut = false;
    std::vector<std::string> lines;  // a refusal's, errors first
};

// Everything the status tells, gathered in order; each look is taken only
// where the ones before it succeeded.
struct Status {
    LoadedProjects projects;
    StoredLocation location;               // once the projects were read
    LocationCheckOutcome check;            // of the stored location, once read
    // Where the location is usable: as the server reads the configuration
    // (its Defines from every file), or from httpd.conf alone where the
    // server's program is not found or refuses it.
    ConfiguredRoot root;
    std::vector<HostRoot> hosts;  // where its root was read
    CurrentCheck server;          // where its root was read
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

// The file the main server of `httpdConfPath` logs its errors to: its
// ErrorLog under its ServerRoot (else under `serverRoot`, else under the
// folder above the configuration's folder), logs/error.log there without
// one. Empty where the log is no file (a pipe, syslog) or the configuration
// cannot be read. httpd.conf alone, as the server reads it.
std::string errorLogOf(const std::string& httpdConfPath, const std::string& serverRoot);

}  // namespace docroot
