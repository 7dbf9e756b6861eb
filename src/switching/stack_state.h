// What the server serves, told once: the one model of the stack's state that
// every command takes its answer from. It is built by the one reader of the
// configuration, with the server's own account of it where the server's
// program is found, so that `list`, `current`, `status`, a switch and an
// undo never disagree. Nothing here changes anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"
#include "apache/server_program.h"
#include "config_location/config_location.h"
#include "files/data_folder.h"
#include "files/settled_read.h"
#include "os/file.h"
#include "os/service_manager.h"
#include "projects/projects.h"
#include "switching/hosts_config.h"
#include "switching/service_choice.h"
#include "switching/switch.h"

namespace docroot {

// A folder the server serves, and the project whose folder it is.
struct ServedRoot {
    std::string path;
    std::optional<std::string> project;  // the project's name; none where no project has the folder
};

// A virtual host that answers requests for localhost, and what it serves.
struct LocalhostSite {
    std::string file;                    // where it is defined
    int line = 0;                        // of its <VirtualHost head
    std::vector<std::string> addresses;  // the head's: "*:80", "127.0.0.1:8080"
    std::string name;                    // the name the server knows it by; "" for none
    // Its own DocumentRoot, else the main server's, which it inherits.
    std::optional<ServedRoot> root;
    bool inherited = false;
};

// The configuration as the server reads it.
struct ServedConfiguration {
    bool read = false;  // false: a file of it could not be read
    os::FileError error;
    // The main server's DocumentRoot; where the configuration sets none, the
    // root a switch follows in its place (see followedRoot).
    std::optional<ServedRoot> mainRoot;
    std::string mainRootFile;            // the file of its directive; "" where none was read
    std::vector<LocalhostSite> hosts;    // each virtual host that answers localhost
    // Where a virtual host named for another site answers localhost.
    std::vector<OtherSiteHost> otherSites;
    // Whether httpd.conf includes the tool's file that serves every project
    // at its own name, and that file's hosts (switching/hosts_config.h).
    bool projectHostsOn = false;
    std::vector<ProjectHostSite> projectHosts;
};

// The server's own verdict on the configuration as it is.
struct ServerVerdict {
    bool checked = false;  // its program ran and gave a verdict
    bool refused = false;
    bool timedOut = false;
    std::vector<std::string> lines;  // a refusal's, errors first
    // Where its program is there but could not be run: the program and why.
    os::FileError cannotRun;
};

// The server's check of the configuration at `httpdConfPath` as it is.
ServerVerdict checkAsItIs(ServerProgram& server, const std::string& httpdConfPath);

struct StackState {
    LoadedProjects projects;
    StoredLocation location;     // once the projects were read
    LocationCheckOutcome check;  // of the stored location, once read
    // Where the location is usable.
    ServedConfiguration served;
    ServerVerdict verdict;
    // The service a change restarts, and the httpd.conf its server reads
    // where its registration tells; where it was asked for.
    std::optional<FoundService> service;
    // Whether the running server started before the last change of a file
    // it reads: nothing where that is not known (the server refuses the
    // configuration, a time cannot be read, it does not run, it runs
    // another httpd.conf).
    std::optional<bool> restartPending;
    // The restart after the last change was cut short (the tool ended
    // during it), and the service is stopped.
    bool restartCutShort = false;

    // The project the main server serves, where its folder is one's.
    std::optional<std::string> liveProject() const;
    // Whether the location was read and is usable.
    bool usable() const { return location.read && check.result == LocationCheck::Valid; }
};

// What a command needs of the state beyond the projects and the location.
enum class StateDepth {
    Served,       // what the server serves (list, current)
    WithService,  // and the service, its state and a pending restart (status)
};

// Builds the state: the project file and the location file (read again
// through `secondLook` where another instance was replacing them), the
// location's check, the configuration as the server reads it, and, at
// `depth` WithService, the service. Each look is taken only where the
// ones before it succeeded.
StackState readStackState(const DataFolder& data, os::ServiceManager& manager, ServerProgram& server,
                          const SecondLook& secondLook, StateDepth depth);

// What the configuration at `httpdConfPath` serves right after a switch,
// told from the switch's own reading of it before
// (the files it put in place change only what follows the project), so
// that a large configuration is not read once more.
StackState stateAfterSwitch(const DataFolder& data, const std::string& httpdConfPath,
                            const ConfigSwitch::ReadingBefore& before);

// What the configuration at `httpdConfPath` serves right after a change the
// server checked: read with `account`, the server's account of the
// configuration as it now is (none where the server's program was not
// found: httpd.conf alone), named by the projects of the data folder.
StackState stateAfterChange(const DataFolder& data, const std::string& httpdConfPath, const ServerAnswer* account);

// The settled reads of the data files: a read that failed while another
// instance replaced the file is done once more (files/settled_read.h). A
// list handed in as `recycled` comes back as it was where the project file
// cannot be read (see loadProjects).
LoadedProjects loadProjectsSettled(const DataFolder& data, const SecondLook& secondLook, ProjectList recycled = {});
StoredLocation loadLocationSettled(const DataFolder& data, const SecondLook& secondLook);
// The location check of `path`, which another instance may be replacing.
LocationCheckOutcome checkHttpdConfSettled(const std::string& path, ServerProgram& server,
                                           const SecondLook& secondLook);

}  // namespace docroot
