// The dialogues behind the menu's options: each asks what it needs, runs
// the operation and turns its outcome into the tool's messages. An operation
// that changes files runs under the writer lock (app/writer_lock.h), taken
// after the last answer; without it, the dialogue changes nothing and the
// menu comes back.
#pragma once

#include <optional>
#include <string>

#include "app/console.h"
#include "os/service_manager.h"
#include "projects/projects.h"
#include "switching/restart.h"

namespace docroot {

// Asks until a usable path is typed, stores it in the location file and
// returns it; nothing when another instance kept the lock. Fatal when the
// location file cannot be handled; end of input ends the process with
// status 1 and leaves the location file as it was.
std::optional<std::string> askHttpdConfLocation(Console& console, const RetryClock& clock);

// Checks that `httpdConfPath` names a usable httpd.conf; where it does not,
// says so and why, and asks for a new one. False when `httpdConfPath` is
// still not usable: the new one could not be stored.
bool ensureUsableLocation(Console& console, std::string& httpdConfPath, const RetryClock& clock);

// Asks for a name and a web directory and adds the project.
void createProject(Console& console, const RetryClock& clock);

// Deletes the chosen project and says so.
void removeProject(Console& console, const Project& project, const RetryClock& clock);

// Switches to the chosen project, asking for a new location first when the
// stored one is no longer usable.
void runSwitch(Console& console, std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
               const RetryClock& clock);

}  // namespace docroot
