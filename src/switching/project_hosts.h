// Every project at its own name, LABEL.localhost, beside the switched
// localhost: turned on and off, kept in step with the project list and
// with each switch and undo, and told. Each change is checked by the
// server and put in place with every other file of it, or none
// (switching/history.h); the files are the tool's hosts file beside
// httpd.conf with the lines that include it (switching/hosts_config.h),
// and, where asked for, a marked block of the system's hosts file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apache/server_program.h"
#include "files/atomic_file.h"
#include "files/data_folder.h"
#include "projects/projects.h"
#include "switching/history.h"
#include "switching/hosts_config.h"
#include "switching/stack_state.h"
#include "switching/switch.h"

namespace docroot {

// The lines around the tool's block in the system's hosts file.
inline constexpr std::string_view HOSTS_FILE_BEGIN =
    "# docroot-switch: the projects' names (docroot-switch hosts off removes them)";
inline constexpr std::string_view HOSTS_FILE_END = "# docroot-switch: end";
// The addresses the block gives each name.
inline constexpr std::string_view LOOPBACK_ADDRESSES[] = {"127.0.0.1", "::1"};
// What a change of the hosts is called in the history.
inline constexpr std::string_view HOSTS_ON = "on";
inline constexpr std::string_view HOSTS_OFF = "off";

// A project and the name it is served at.
struct ProjectHost {
    std::string name;               // the project's
    std::string path;               // its folder
    std::string host;               // LABEL.localhost
    std::vector<std::string> urls;  // where the server serves it there; none while hosts are off
};

struct ProjectHostsState {
    bool on = false;
    std::vector<ProjectHost> hosts;  // in the list's order
    std::string hostsFile;           // the system's hosts file, where its block names them; else ""
};

// Every project at its name, as `state` (read at any depth) tells what the
// server serves: while hosts are on, the hosts of the tool's file; else
// the names they would get.
ProjectHostsState projectHostsOf(const StackState& state);

// What a change does with the hosts.
enum class HostsTarget {
    On,      // serves every project at its own name (again, in step)
    Off,     // takes the lines, the file and the block out
    InStep,  // as it is: where hosts are on, in step with the list given
};

struct HostsRequest {
    HostsTarget target = HostsTarget::InStep;
    bool hostsFile = false;  // On: the system's hosts file names each host too
    ProjectList projects;    // the list once the change is made
};

struct HostsOutcome {
    // The steps as a switch's (a refusal, a file that failed); Done also
    // where nothing changes.
    SwitchOutcome change;
    // A host name a site of the configuration answers to: nothing changed.
    std::optional<std::pair<std::string, NamedSite>> taken;
    // No place where localhost is served: nothing changed.
    bool noPlace = false;
    // The refusal is of the configuration as it is, before any change.
    bool asItIs = false;

    bool done() const { return change.result == SwitchResult::Done && !taken && !noPlace; }
};

struct HostsSteps;

// A change of the hosts, in steps the caller runs in order under one lock,
// as a switch's: prepare, check, commit.
class HostsChange {
public:
    HostsChange(const DataFolder& data, std::string httpdConfPath, ServerProgram& server);
    ~HostsChange();
    HostsChange(const HostsChange&) = delete;
    HostsChange& operator=(const HostsChange&) = delete;

    // Reads the files as they are (the configuration with the server's
    // account), and writes the new content of each that changes into a
    // temporary file of the data folder.
    HostsOutcome prepare(const HostsRequest& request);
    // A finished file put in place with the others (the project file of an
    // add or a delete), before httpd.conf.
    void commitAlso(AtomicFile& file);
    // The server's verdict on the configuration as it will be.
    HostsOutcome check();
    // Puts every file in place or none, recorded in the history as `label`
    // where `recorded`; the read-only attribute of the system's hosts file
    // is kept.
    HostsOutcome commit(const HistoryLabel& label, bool recorded);

    // After prepare: whether a file of the configuration or the system's
    // hosts file changes, and whether hosts were on before.
    bool changes() const;
    bool wasOn() const;
    // After prepare: each file that changes and its new content's
    // temporary file ("" where the change removes it).
    std::vector<ConfigSwitch::PreparedFile> preparedFiles() const;
    // Whether the server's program ran to check the configuration.
    bool checkedByServer() const;
    // After check: the server's account of the configuration as it will be;
    // none where its program was not found.
    const ServerAnswer* installedAccount() const;

private:
    std::unique_ptr<HostsSteps> steps_;
};

// While hosts are on in the configuration as a prepared switch or undo
// leaves it, puts the tool's file in step with it in the same change.
SwitchOutcome keepHostsInStep(ConfigSwitch& change, const DataFolder& data, const std::string& httpdConfPath);

// Whether hosts are on for the httpd.conf at `httpdConfPath`: its lines
// include the tool's file, which exists. The error where httpd.conf
// cannot be read.
os::Result<bool> hostsAreOn(const std::string& httpdConfPath);

}  // namespace docroot
