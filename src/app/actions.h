// The changes the menus and the command line make alike, once they have
// what they need (the menus ask for it, the command line takes it from its
// arguments): each runs under the data folder's writer lock and shows its
// outcome on the screen. Each returns the exit status it calls for; in the
// menus a fatal outcome ends the tool instead.
#pragma once

#include <string>

#include "app/context.h"
#include "app/report.h"
#include "projects/projects.h"

namespace docroot {

int addProjectShown(Screen& screen, const Context& context, const std::string& name, const std::string& src);

// Deletes `project` and says so with `done` (ProjectDeleted, or
// ProjectDeletedNamed, which names it).
int deleteProjectShown(Screen& screen, const Context& context, const Project& project,
                       Told done = Told::ProjectDeleted);

// Stores `location`, which has passed the check.
int storeLocationShown(Screen& screen, const Context& context, const std::string& location);

// Switches the configuration at `httpdConfPath` to `project` and, once
// every file is in place, restarts the service under the same lock.
int switchProjectShown(Screen& screen, const Context& context, const std::string& httpdConfPath,
                       const Project& project);

// Restarts the service as a switch does, under the writer lock.
int restartServiceShown(Screen& screen, const Context& context);

}  // namespace docroot
