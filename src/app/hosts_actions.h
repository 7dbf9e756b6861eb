// Every project at its own name (switching/project_hosts.h), from both
// front ends: what `hosts` tells, turning it on and off, and keeping it in
// step with an add, a delete and the undo of a change of it. Each change
// runs under the writer lock, is checked by the server and restarts the
// service, as a switch does.
#pragma once

#include <optional>
#include <string>

#include "app/context.h"
#include "app/report.h"
#include "projects/projects.h"
#include "switching/history.h"
#include "switching/service_choice.h"
#include "switching/stack_state.h"

namespace docroot {

// Whether hosts are on, and each project's name, host name and URLs; with
// `json`, the document.
int hostsShown(Screen& screen, const StackState& state, bool json);

// Turns hosts on (`hostsFile`: the system's hosts file names each host
// too) or off for the configuration at `httpdConfPath`, and restarts
// `service`.
int hostsChangeShown(Screen& screen, const Context& context, const std::string& httpdConfPath,
                     const FoundService& service, bool on, bool hostsFile);

// Everything `hostsChangeShown` does up to the server's check, and nothing
// after: the diff of each file that would change, then the verdict.
int hostsDryRunShown(Screen& screen, const Context& context, const std::string& httpdConfPath, bool on,
                     bool hostsFile);

// Under the writer lock, where hosts are on: the project file and the hosts
// in one change, the server's check first, then the restart. Nothing where
// hosts are off: the caller adds or deletes as ever.
std::optional<Report> addedWithHosts(Screen& screen, const Context& context, const std::string& name,
                                     const std::string& src);
std::optional<Report> deletedWithHosts(Screen& screen, const Context& context, const Project& project, Told done);

// Under the writer lock: the undo of a change of the hosts (a HistoryKind
// Hosts entry) turns them back, in step with the projects as they are now.
Report hostsUndone(Screen& screen, const Context& context, const std::string& httpdConfPath,
                   const FoundService& service, const HistoryEntry& undone);

}  // namespace docroot
