// The changes the menus and the command line make alike, once they have
// what they need (the menus ask for it, the command line takes it from its
// arguments): each runs under the data folder's writer lock and shows its
// outcome on the screen. Each returns the exit status it calls for; in the
// menus a fatal outcome ends the tool instead.
#pragma once

#include <string>

#include "app/context.h"
#include "app/report.h"
#include "config_location/config_location.h"
#include "projects/projects.h"
#include "switching/service_choice.h"

namespace docroot {

// Adding, deleting and storing also come as `...Locked`: the change under
// the lock, and its report for the caller to show (the menus then offer to
// try again where a data file is held).
Report addProjectLocked(Screen& screen, const Context& context, const std::string& name, const std::string& src);
int addProjectShown(Screen& screen, const Context& context, const std::string& name, const std::string& src);

// Deletes `project` and says so with `done` (ProjectDeleted, or
// ProjectDeletedNamed, which names it). Under the lock the entry is looked
// up again: where it has gone or changed since it was read, nothing is
// deleted (ProjectGone).
Report deleteProjectLocked(Screen& screen, const Context& context, const Project& project,
                           Told done = Told::ProjectDeleted);
int deleteProjectShown(Screen& screen, const Context& context, const Project& project,
                       Told done = Told::ProjectDeleted);

// Stores `location`, which has passed the check.
Report storeLocationLocked(Screen& screen, const Context& context, const std::string& location,
                           LocationFile missing = LocationFile::MustExist);
int storeLocationShown(Screen& screen, const Context& context, const std::string& location,
                       LocationFile missing = LocationFile::MustExist);

// Stores the httpd.conf that `service` runs, which has passed the check,
// saying where it was found.
int storeFoundLocationShown(Screen& screen, const Context& context, const FoundService& service);

// Switches the configuration at `httpdConfPath` to `project` and, once
// every file is in place, restarts `service` under the same lock.
int switchProjectShown(Screen& screen, const Context& context, const std::string& httpdConfPath, const Project& project,
                       const FoundService& service);

// Restarts `service` as a switch does, or the way asked for, under the
// writer lock; `httpdConfPath` is the stored location, where that can be read.
int restartServiceShown(Screen& screen, const Context& context, const FoundService& service,
                        const std::string& httpdConfPath, RestartWay way = RestartWay::Graceful);

// Everything a switch does up to the server's check, and nothing after: the
// diff of each file that would change, then the server's verdict. No file
// is replaced and no lock taken; its temporary files are its own.
int dryRunShown(Screen& screen, const Context& context, const std::string& httpdConfPath, const Project& project);

// Puts back the files of the last change in the history, as a switch puts
// its files in place (the server's check, every file or none, the restart).
int undoShown(Screen& screen, const Context& context, const std::string& httpdConfPath, const FoundService& service);

// Makes the files of a change that a killed process left half done agree,
// and says what it did. Only where no other instance is changing files.
void repairShown(Screen& screen, const Context& context);

}  // namespace docroot
