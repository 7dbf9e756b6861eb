// Each operation's outcome as a report (app/report.h): the one place that
// decides what the user is told of it.
#pragma once

#include "app/report.h"
#include "config_location/config_location.h"
#include "projects/projects.h"
#include "switching/history.h"
#include "switching/restart.h"
#include "switching/service_choice.h"
#include "switching/stack_state.h"
#include "switching/switch.h"

namespace docroot {

// A file error, told as `failed` with the file and the system's reason; a
// data file (the project or the location file) that another program holds is
// told as held (ProjectFileHeld, LocationFileHeld), which is not fatal.
Report fileErrorReport(Told failed, const os::FileError& error);

// The location check of `path`, given by the user (LocationNotValid) or
// stored (LocationNotFound, before the menus ask for another;
// LocationUnusable on the command line); empty when the path is usable. A
// file that another program holds is told as such (LocationHeld), whatever
// `unusable` is.
Report reportOf(const LocationCheckOutcome& check, Told unusable, const std::string& path = {});
Report reportOf(const StoreOutcome& stored);
// Adding (`done` ProjectAdded, else AddFailed) or deleting a project; `done`
// is told of `subject`.
Report reportOf(const ProjectFileOutcome& outcome, Told done, Told failed, const std::string& subject = {});
// Error #1 where no data folder was found, with the folders looked in.
Report noDataFolderReport(const DataFolder& data);
// A step of a switch that failed; nothing where it succeeded.
Report reportOf(const SwitchOutcome& outcome);

// A change put in place: a switch, or the undo of one.
struct ChangeDone {
    HistoryKind kind = HistoryKind::Switch;
    std::string from;  // the project before (its name, else its folder)
    StackState after;  // what the server serves now
    std::vector<std::string> files;  // those replaced
};
// Says so, names the projects before and after (on the command line), each
// host for localhost as it now points, the other sites that answer
// localhost, and that the restart begins.
Report changeReport(const ChangeDone& change);
// The server's program, there but not to be run: the program and why.
Report serverCannotRunReport(Told told, const os::FileError& program);
// The virtual hosts of other sites that answer localhost, left as they are.
Report otherSitesReport(const std::vector<OtherSiteHost>& otherSites);
Report reportOf(const RestartOutcome& restart);
// What kept the tool's own files (the projects, then the location) from
// being read; empty where both were. A location file that cannot be read
// (UTF-16, held) is told, not taken for none.
Report unreadableDataReport(const StackState& state);
// The status as text: the files, the roots they point at, the service.
Report reportOf(const StackState& state);
// The server's refusal of the configuration as it is, told as `refused`,
// or its check that ran past its limit, told as `timedOut`; nothing where
// it accepts it.
Report verdictReport(const ServerVerdict& verdict, Told refused, Told timedOut);

// A change left half done, repaired at the start.
Report reportOf(const RepairOutcome& repair);
// The history, newest first: for each change its time, kind, the project
// before and after, and its files.
Report historyReport(const std::vector<HistoryEntry>& history);
// The service runs another httpd.conf than the stored one; on the command
// line, with the command that stores that one.
Report otherConfReport(const FoundService& service, const std::string& storedConf, bool commandLine);
// The service's httpd.conf was stored: `stored` tells how that went.
Report foundConfReport(const FoundService& service, const StoreOutcome& stored);

// A project as `list` shows it: `mark`, the name, a tab, the folder.
std::string projectLine(std::string_view mark, const Project& project);
// A project as a message names it: the name, then the folder in brackets.
std::string projectNamed(const Project& project);
// A service's state as the status names it: "running", "stopped", ...
std::string_view stateName(os::ServiceState state);
// How a restart ended, as a document names it: "started", "notStarted", ...
std::string_view restartName(const RestartOutcome& restart);
// A restart's way as a document names it: "graceful", "stopAndStart";
// nothing for none.
std::optional<std::string_view> wayName(const std::optional<RestartWay>& way);

}  // namespace docroot
