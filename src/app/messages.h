// Every text the tool shows, in one place. "{}" in a message stands for
// its subject (a file, a name), put in by the report (app/report.h).
#pragma once

#include <string_view>

namespace docroot::messages {

inline constexpr std::string_view BANNER = "<< Tamberly :: Korvalin || https://tamberly-korvalin.example >>\n";
inline constexpr std::string_view MENU =
    "\nPlease choose an option:\n"
    " 1. Switch to new project\n"
    " 2. Create Project Switch\n"
    " 3. Delete Project Switch\n"
    " 4. Specify new httpd.conf file location\n"
    " 5. Exit\n"
    "\nChoice: ";
inline constexpr std::string_view INVALID_CHOICE = "\nPlease enter a valid choice.\n";
inline constexpr std::string_view FATAL = "Fatal Error: ";
inline constexpr std::string_view PRESS_ENTER = "Press Enter to continue . . .";

// Another instance is changing the files.
inline constexpr std::string_view LOCK_WAITING =
    "\nAnother docroot-switch is changing files here. Waiting for it to finish...\n";
inline constexpr std::string_view LOCK_GAVE_UP =
    "\nAnother docroot-switch is still changing files here. Nothing was changed.\n";

// The chooser.
inline constexpr std::string_view NO_PROJECTS = "\n<< Oops! No projects are in the system. >>";
inline constexpr std::string_view CANCEL_ENTRY = " 0. << Cancel >>\n";
inline constexpr std::string_view CHOICE_PROMPT = "\nChoice: ";
inline constexpr std::string_view SWITCH_PROMPT = "Please choose a project to switch to:";
inline constexpr std::string_view DELETE_PROMPT = "Please choose a project to delete:";

// The location.
inline constexpr std::string_view NOT_FOUND = "\nYour HTTPD File was not found. Please specify a new one:\n";
inline constexpr std::string_view LOCATION_PROMPT =
    "\nPlease enter the new HTTPD.CONF file location\n"
    "(i.e c:\\wamp\\bin\\apache\\Apache2.2.11\\conf\\httpd.conf):\n"
    "Location: ";
inline constexpr std::string_view NOT_VALID = "\nThe file specified is not a valid httpd.conf. Please try again.\n";
inline constexpr std::string_view LOCATION_CHANGED = "\nHTTPD File Location Changed!\n";

// The projects.
inline constexpr std::string_view NAME_PROMPT = "\nPlease enter the project's name: ";
inline constexpr std::string_view DIRECTORY_PROMPT = "\nPlease enter the project's WWW directory (i.e c:\\wamp\\www):\n";
inline constexpr std::string_view PROJECT_ADDED = "\nProject Added!\n";
inline constexpr std::string_view PROJECT_DELETED = "Project deleted!\n";

// Bad input and files the tool cannot take as they are: names, paths, held
// files, the data folder.
inline constexpr std::string_view LOCATION_HELD =
    "\nYour HTTPD File cannot be read while another program holds it. Please close it there, then try again.\n";
// The command line's delete, naming the project: its name and folder.
inline constexpr std::string_view PROJECT_DELETED_NAMED = "Project deleted: {}\n";
// A usage error: "NAME for \"switch\"", "PATH for \"add\"".
inline constexpr std::string_view BLANK_ARGUMENT = "empty or blank {}\n";
inline constexpr std::string_view NO_PROJECT_NAMED = "No project is named: {}\n";
inline constexpr std::string_view SEVERAL_PROJECTS_NAMED = "More than one project is named: {}\n";
inline constexpr std::string_view NAME_IN_USE = "A project of that name exists already: {}\n";
inline constexpr std::string_view NAME_CONTROL_CHARACTER =
    "A project's name cannot hold a tab or another control character: {}\n";
// Then the path as given.
inline constexpr std::string_view PATH_CHARACTER = "A project's path cannot hold {}:\n";
// After a path that ends in a quote.
inline constexpr std::string_view PATH_QUOTE_HINT =
    "(In cmd.exe and PowerShell a backslash right before the closing quote keeps that quote: leave the backslash "
    "out.)";
inline constexpr std::string_view NO_FOLDER = "There is no folder at: {}\n";
// After Error #1 where no data folder was found: the folders looked in, then
// where the tool looks.
inline constexpr std::string_view NO_DATA_FOLDER = "  No data folder: neither projects.cfg nor httpd.cfg is in ";
inline constexpr std::string_view DATA_FOLDER_PLACES =
    "  The data folder is data/ in the working folder or beside the program, or the folder that --data DIR or "
    "DOCROOT_SWITCH_DATA names.";

// The switch and the restart.
inline constexpr std::string_view SWITCHED = "\nHTTPD Modified! Project switched.\n";
// A file besides httpd.conf that a switch changed.
inline constexpr std::string_view ALSO_CHANGED = "The virtual host for localhost in {} points there too.\n";
inline constexpr std::string_view RESTARTING = "\nRestarting WAMP Service, please wait...\n";
inline constexpr std::string_view REJECTED = "\nThe web server rejected the new configuration, so it was not applied:\n";
// After the error about a file that could not be put in place, when each file
// replaced before it got its old bytes back.
inline constexpr std::string_view NOTHING_CHANGED = "Nothing was changed: every file holds what it held before.\n";
// After the error about the file that could not be put in place, the files
// that were put in place before it and could not be put back.
inline constexpr std::string_view PARTLY_SWITCHED =
    "The switch is incomplete: these files already point at the project, the others do not:\n";
inline constexpr std::string_view STARTED = "Service started successfully!\n";
inline constexpr std::string_view NO_SERVICE_MANAGER =
    "\nUnable to restart service. You will need to do so manually. [Error #SCP-1]\n";
inline constexpr std::string_view NOT_STARTED =
    "\nUnable to start service. You will need to do so manually. [Error #SCP-2]\n";
inline constexpr std::string_view STOPPED_AGAIN =
    "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";
// After an interrupt that came once the start had been accepted.
inline constexpr std::string_view START_NOT_AWAITED = "Service start requested; not waiting for it to run.\n";
// The tool ends after an interrupt it held back until its change was done.
inline constexpr std::string_view INTERRUPTED =
    "\nInterrupted: the tool ends now that the change under way is complete.\n";

// The service, and the server it runs.
inline constexpr std::string_view SERVICE_CONF_FOUND = "\nFound the httpd.conf of the service {}: {}\n";
inline constexpr std::string_view SERVICE_RUNS_OTHER = "\nThe service {} runs {}, not {}.\n";
inline constexpr std::string_view SWITCH_OTHER_PROMPT = "Switch that one instead, and store it? (y/n) ";
// The command line, after SERVICE_RUNS_OTHER.
inline constexpr std::string_view STORE_OTHER_FIRST =
    "Nothing was switched. To switch that one, store it first: docroot-switch location {}\n";
inline constexpr std::string_view SERVICE_DISABLED =
    "\nThe service {} is disabled, so it was left as it is: the new configuration applies once it is enabled and "
    "started.\n";
// After SCP-3.
inline constexpr std::string_view ERROR_LOG_SAYS = "The web server's error log {} says since the restart began:\n";
inline constexpr std::string_view ERROR_LOG_SILENT =
    "The web server's error log {} has nothing new since the restart began.\n";
inline constexpr std::string_view ERROR_LOG_MISSING = "The web server's error log {} is not there.\n";
inline constexpr std::string_view ERROR_LOG_UNREADABLE = "The web server's error log {} could not be read.\n";
// Then the program and why it could not be run.
inline constexpr std::string_view SERVER_CANNOT_RUN =
    "\nThe web server's program could not be run to check the new configuration, so it was not applied:\n";

// The fatal errors.
inline constexpr std::string_view ERROR_LOAD_PROJECTS = "Unable to open program resources. Please re-install. [Error #1]";
inline constexpr std::string_view ERROR_ADD_PROJECT = "Unable to open program resources. Please re-install. [Error #2]";
inline constexpr std::string_view ERROR_DELETE_PROJECT = "Unable to open program resources. Please re-install. [Error #3]";
inline constexpr std::string_view ERROR_LOCATION_FILE = "Unable to open program resources. Please re-install. [Error #4]";
inline constexpr std::string_view ERROR_NO_LOCATION_FILE =
    "Unable to open your HTTPD Configuration file. Please close it, or re-install. [Error #5]";
inline constexpr std::string_view ERROR_LOCATION_TEMP =
    "Unable to open your temporary HTTPD Configuration file. Please close it, or re-install. [Error #6]";
inline constexpr std::string_view ERROR_READ_CONF = "Unable to open your HTTPD file. Please close it, or re-install. [Error #7]";
inline constexpr std::string_view ERROR_CONF_TEMP =
    "Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]";
inline constexpr std::string_view ERROR_OPEN_SERVICE = "Unable to open service.";

// The command line. Results go to standard output, errors to standard error;
// the messages above are shown there without their leading blank lines.
// The usage line: "{}" is what the command table (app/command_line.cpp) makes
// of its commands.
inline constexpr std::string_view USAGE = "usage: docroot-switch {}\n";
// --help: the usage line, this, each command's and option's help, then the
// exit statuses.
inline constexpr std::string_view HELP_INTRO = "\nWithout a command, the menus. With one, that command and nothing else:\n";
// Each command's help, beside its name and operands; a line break goes on in
// the same column.
inline constexpr std::string_view HELP_LIST =
    "the projects, one a line: \"* \" for the one the server points at,\n"
    "the name, a tab, the folder";
inline constexpr std::string_view HELP_STATUS =
    "where httpd.conf is, the project its DocumentRoot points at,\n"
    "and the service's state";
inline constexpr std::string_view HELP_CURRENT = "the name of the project the server points at";
inline constexpr std::string_view HELP_SWITCH =
    "point the server at a project and restart the service; NAME is\n"
    "the project's name or the beginning of only one project's name;\n"
    "with --dry-run (-n), show the change and the server's verdict only";
inline constexpr std::string_view HELP_RESTART =
    "restart the service as a switch does, with Apache's graceful\n"
    "restart where it can; --stop-start: by a stop and a start";
inline constexpr std::string_view HELP_HISTORY = "the last switches, newest first, with the files each changed";
inline constexpr std::string_view HELP_UNDO = "put back the files of the last switch, check, restart";
inline constexpr std::string_view HELP_ADD = "add a project: a new NAME, an existing folder PATH";
inline constexpr std::string_view HELP_DELETE = "delete the project of that name (in any letter case)";
inline constexpr std::string_view HELP_LOCATION = "show where httpd.conf is, or check PATH and store it";
// An option's help; --help puts the commands that take it in front.
inline constexpr std::string_view HELP_JSON = "one JSON document instead of text";
inline constexpr std::string_view HELP_DATA =
    "the data folder, anywhere among the arguments; without it,\n"
    "DOCROOT_SWITCH_DATA, else data/ here or beside the program";
inline constexpr std::string_view HELP_EXIT_STATUS =
    "\n"
    "Exit status: 0 done, 1 a file error (for switch also: the service runs another\n"
    "httpd.conf), 2 a usage error, 3 the web server refused the new configuration or\n"
    "could not be run (nothing applied), 4 the configuration was applied but the\n"
    "service was not restarted, 5 another instance kept its lock (nothing changed),\n"
    "128 + N ended by signal N once the change under way was complete.\n";
// Usage errors name the word at fault; the usage line follows.
inline constexpr std::string_view UNKNOWN_COMMAND = "unknown command \"{}\"\n";
inline constexpr std::string_view UNKNOWN_OPTION = "unknown option \"{}\"\n";
inline constexpr std::string_view UNEXPECTED_ARGUMENT = "unexpected argument \"{}\"\n";
inline constexpr std::string_view MISSING_ARGUMENT = "missing argument after \"{}\"\n";
inline constexpr std::string_view VERSION = "docroot-switch ";
inline constexpr std::string_view ONE_LINE_ONLY = "A project's name and folder must each fit on one line.\n";
inline constexpr std::string_view UNKNOWN_PROJECT = "No project's name is or begins with: {}\n";
inline constexpr std::string_view AMBIGUOUS_PROJECT = "More than one project's name is or begins with: {}\n";
inline constexpr std::string_view PROJECTS_ARE = "The projects:";
// A dry run: the diff of each file, then the server's verdict.
inline constexpr std::string_view DRY_RUN_ACCEPTED =
    "The web server accepts the new configuration. Nothing was changed: this was a dry run.\n";
inline constexpr std::string_view DRY_RUN_UNCHECKED =
    "No server program was found to check the new configuration. Nothing was changed: this was a dry run.\n";
inline constexpr std::string_view DRY_RUN_NO_CHANGE = "No file would change.\n";
// The history of switches, and undo.
inline constexpr std::string_view HISTORY_EMPTY = "No switch has been made yet.\n";
inline constexpr std::string_view NOTHING_TO_UNDO = "There is no switch to undo.\n";
inline constexpr std::string_view CHANGED_SINCE = "{} was changed after the last switch; nothing was undone.\n";
// A change that a killed process left half done, found at the next start.
inline constexpr std::string_view REPAIRED_NOTHING =
    "\nThe last switch (to {}) was cut short before it replaced a file; nothing was changed.\n";
inline constexpr std::string_view REPAIRED_COMPLETE =
    "\nThe last switch (to {}) was cut short after it had replaced every file: it is complete, but the service"
    " was not restarted.\n";
inline constexpr std::string_view REPAIRED_PUT_BACK =
    "\nThe last switch (to {}) was cut short half way; the files it had replaced got their old content back:\n";
inline constexpr std::string_view REPAIR_FAILED =
    "\nThe last switch (to {}) was cut short half way, and a file could not get its old content back; the tool"
    " tries again at its next start:\n";
// `current`, where the main DocumentRoot is no project's folder.
inline constexpr std::string_view NO_CURRENT_PROJECT = "The DocumentRoot is no project's folder: {}\n";
inline constexpr std::string_view LOCATION_UNUSABLE =
    "The stored httpd.conf location is not usable: {}\nStore it with: docroot-switch location PATH\n";
inline constexpr std::string_view STATUS_CONF = "httpd.conf: ";
inline constexpr std::string_view STATUS_DOCUMENT_ROOT = "DocumentRoot: ";
inline constexpr std::string_view STATUS_NO_DOCUMENT_ROOT = "(none)";
// Then the file, ": " and where it points.
inline constexpr std::string_view STATUS_VIRTUAL_HOST = "Virtual host for localhost in ";
inline constexpr std::string_view STATUS_SERVICE = "Service ";  // then its name and ": "
inline constexpr std::string_view SERVICE_RUNNING = "running";
inline constexpr std::string_view SERVICE_STARTING = "starting";
inline constexpr std::string_view SERVICE_STOPPED = "stopped";
inline constexpr std::string_view SERVICE_UNKNOWN = "unknown";
inline constexpr std::string_view RESTART_PENDING = "Restart pending: the configuration changed after the server started.\n";
// After the service's state where both names exist: why it is the one.
inline constexpr std::string_view STATUS_CHOSEN_CONF = " (chosen over {}: it runs the stored httpd.conf)";
inline constexpr std::string_view STATUS_CHOSEN_RUNNING = " (chosen over {}: it is the one running)";
inline constexpr std::string_view STATUS_CHOSEN_BY_DEFAULT =
    " (chosen over {}: neither the stored httpd.conf nor their states tell them apart)";
// Then the file, where the service's registration tells it.
inline constexpr std::string_view STATUS_SERVICE_CONF = "httpd.conf of the service {}: ";
inline constexpr std::string_view STATUS_NOT_STORED = " (not the stored one)";

// What a switch leaves as it is, and a check of the server's that took too
// long. "{}" stands in turn for each part of the subject.
// After a switch: a virtual host named for another site answers localhost
// on a port (the port, the host's name, its file and line).
inline constexpr std::string_view OTHER_SITE_LEFT =
    "On port {} localhost is answered by the virtual host {} ({}), which was left as it is.\n";
// The server's check ran past its limit (the seconds).
inline constexpr std::string_view CHECK_TIMED_OUT =
    "\nThe web server did not finish checking the new configuration within {} seconds, so it was not applied.\n";
// `status`, where the server does not accept the configuration as it is.
inline constexpr std::string_view STATUS_REFUSED = "The web server refuses the current configuration:\n";
inline constexpr std::string_view STATUS_TIMED_OUT =
    "The web server did not finish checking the current configuration within {} seconds.\n";

// What a change did, told from what the server serves after it. The command
// line names the projects before and after (a project's name, else its folder).
inline constexpr std::string_view SWITCHED_FROM_TO = "Switched: {} -> {}\n";
inline constexpr std::string_view UNDONE_FROM_TO = "Undone: {} -> {}\n";
// An httpd.conf with nothing a switch could point at: after the message
// that the file is not valid, or in the place of the stored location's.
inline constexpr std::string_view NO_ROOT_TO_FOLLOW =
    "The main server has no DocumentRoot, and no virtual host answers localhost.";
inline constexpr std::string_view STORED_HAS_NO_ROOT =
    "The stored httpd.conf has nothing a switch could point at: {}\n"
    "The main server has no DocumentRoot, and no virtual host answers localhost. Add a DocumentRoot to it, or store"
    " another file with: docroot-switch location PATH\n";
// A host for localhost that a macro makes, whose DocumentRoot the switch
// cannot change on its Use line; then, for each, the Use line and why.
inline constexpr std::string_view MACRO_CANNOT_FOLLOW =
    "\nA virtual host for localhost that a macro makes cannot follow the project, so nothing was changed:\n";
inline constexpr std::string_view MACRO_BUILT_IN =
    "    Its DocumentRoot is written inside the macro, not given whole as an argument of this Use line.";
inline constexpr std::string_view MACRO_CONTINUED = "    This Use line is continued over several lines.";
inline constexpr std::string_view MACRO_NOT_FOUND =
    "    The macro's definition or this Use line is not where the web server says.";
// A file besides httpd.conf, replaced by a switch, where the main server's
// DocumentRoot stands.
inline constexpr std::string_view MAIN_ROOT_FOLLOWS = "The main server's document root in {} follows too.\n";
// A host for localhost that does not serve what the main server serves (its
// file and line, then its root).
inline constexpr std::string_view HOST_POINTS_AT = "The virtual host for localhost in {} points at {}.\n";
// `restart`: the server checks the configuration as it is first.
inline constexpr std::string_view RESTART_REFUSED =
    "\nThe web server refuses the configuration as it is, so the service was not restarted:\n";
inline constexpr std::string_view RESTART_TIMED_OUT =
    "\nThe web server did not finish checking the configuration within {} seconds, so the service was not "
    "restarted.\n";
// Then the program and why it could not be run.
inline constexpr std::string_view RESTART_CANNOT_CHECK =
    "\nThe web server's program could not be run to check the configuration, so the service was not restarted:\n";
// A chosen project looked up again before the change, and the data files
// (projects.cfg, httpd.cfg) that another program holds: the menus go on, and
// the reason line under the message names the file.
inline constexpr std::string_view PROJECT_GONE = "\nThat project is no longer in the list.\n";
inline constexpr std::string_view PROJECT_FILE_HELD =
    "\nThe project list cannot be read or saved while another program holds its file. Please close it there, then "
    "try again.\n";
inline constexpr std::string_view LOCATION_FILE_HELD =
    "\nThe stored HTTPD File location cannot be read or saved while another program holds its file. Please close it "
    "there, then try again.\n";
// After either, in the menus: the same change again, with the same answers.
inline constexpr std::string_view TRY_AGAIN_PROMPT = "\nPress Enter to try again, or 0 to go back to the menu: ";
// `status` where the last change's restart was cut short, by the history's
// record of it, and the service is stopped.
inline constexpr std::string_view RESTART_CUT_SHORT =
    "The last switch did not finish its restart: the service is stopped.\n";
// `history`: how the restart after a change went, after its projects.
inline constexpr std::string_view HISTORY_RESTARTED_GRACEFULLY = "  (restarted gracefully)";
inline constexpr std::string_view HISTORY_STOPPED_AND_STARTED = "  (stopped and started)";
inline constexpr std::string_view HISTORY_RESTART_CUT_SHORT = "  (restart cut short)";

// Every project at its own name under .localhost: `hosts`.
inline constexpr std::string_view HELP_HOSTS =
    "every project also at its own name, LABEL.localhost: whether it\n"
    "is on, and each project's name, host name and URLs; on or off\n"
    "turns it so and restarts the service; with --dry-run (-n), show\n"
    "the change and the server's verdict only";
inline constexpr std::string_view HELP_HOSTS_FILE = "also name each host in the system's hosts file";
// `hosts`: this, then a line for each project: its name, a tab, its host
// name, and while hosts are on a tab and its URLs.
inline constexpr std::string_view HOSTS_STATUS_ON = "Hosts: on\n";
inline constexpr std::string_view HOSTS_STATUS_OFF =
    "Hosts: off (docroot-switch hosts on serves each project at its own name)\n";
// The system's hosts file, where its block names the hosts.
inline constexpr std::string_view HOSTS_FILE_NAMES = "The hosts file {} names them too.\n";
inline constexpr std::string_view HOSTS_ON = "\nHosts on: each project is also served at its own name.\n";
inline constexpr std::string_view HOSTS_OFF = "\nHosts off: the projects are served at localhost alone again.\n";
inline constexpr std::string_view HOSTS_ALREADY_ON =
    "Hosts are on already, in step with the projects; nothing was changed.\n";
inline constexpr std::string_view HOSTS_ALREADY_OFF = "Hosts are off already; nothing was changed.\n";
// The host name, then the site that has it and where it is defined.
inline constexpr std::string_view HOST_NAME_TAKEN =
    "The host name {} is a name of the site {} ({}), which is left as it is, so nothing was changed.\n";
inline constexpr std::string_view MAIN_SERVER = "the main server";
inline constexpr std::string_view NO_LOCALHOST_PLACE =
    "No address and port where the web server serves localhost was found, so nothing was changed.\n";
// Then the file and why.
inline constexpr std::string_view HOSTS_FILE_HELD =
    "\nThe hosts file cannot be changed while another program holds it (security software does this), so nothing "
    "was changed. Please let it go there, then try again.\n";
// After PROJECT_ADDED while hosts are on.
inline constexpr std::string_view PROJECT_SERVED_AT = "It is also served at {}\n";
// The undo of `hosts on` or `hosts off`: what it was.
inline constexpr std::string_view HOSTS_UNDONE = "Undone: hosts {}\n";
inline constexpr std::string_view REFUSED_AS_IT_IS =
    "\nThe web server refuses the configuration as it is, so nothing was changed:\n";

}  // namespace docroot::messages
