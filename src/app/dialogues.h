// The dialogues behind the menu's options: each asks what it needs, runs
// the operation and turns its outcome into the tool's messages.
#pragma once

#include <string>

#include "app/console.h"
#include "os/service_manager.h"
#include "projects/projects.h"
#include "switching/restart.h"

namespace docroot {

// Asks until a usable path is typed, stores it in the location file and
// returns it. Fatal when the location file cannot be handled; end of input
// ends the process with status 1 and leaves the location file as it was.
std::string askHttpdConfLocation(Console& console);

// Asks for a name and a web directory and adds the project.
void createProject(Console& console);

// Deletes the chosen project and says so.
void removeProject(Console& console, const Project& project);

// Switches to the chosen project, asking for a new location first when the
// stored one is no longer usable.
void runSwitch(Console& console, std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
               const RetryClock& clock);

}  // namespace docroot
