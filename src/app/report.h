// One way from an outcome to the user. Every operation's outcome becomes a
// Report: what the user is told, on which stream, the exit status it calls
// for and whether the menus go on. The menus and the command line only show
// it (`show`), each in its own way.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "os/file.h"

namespace docroot {

// The exit statuses, in one place.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FATAL = 1;          // a file error, or no usable httpd.conf stored
inline constexpr int EXIT_USAGE = 2;          // unknown command, wrong arguments, a name naming no one project
inline constexpr int EXIT_REFUSED = 3;        // the server refused the new configuration; nothing applied
inline constexpr int EXIT_NOT_RESTARTED = 4;  // the configuration was applied; the service did not come up
inline constexpr int EXIT_LOCKED = 5;         // another instance kept its lock; nothing changed

// Where an entry goes on the command line: standard output or error; or
// standard output on the command line alone, never in the menus, whose
// lines stay as they have always been.
enum class Stream { Out, Err, CommandLineOut };

// What the menus do after a report: go on, or (after a fatal error, or an
// interrupt held back during a change) end the tool.
enum class MenuAction { Continue, End };

// Everything an outcome can tell the user; each has its row in the table.
enum class Told {
    Result,  // a line of a command's result: the subject as it is
    LocationChanged,
    LocationNotFound,
    LocationNotValid,
    LocationUnusable,
    ProjectAdded,
    ProjectDeleted,
    Switched,
    AlsoChanged,
    Restarting,
    Refused,
    Started,
    StartNotAwaited,
    NoServiceManager,
    NotStarted,
    StoppedAgain,
    CannotOpenService,
    LoadProjectsFailed,
    AddFailed,
    DeleteFailed,
    LocationFileFailed,
    NoLocationFile,
    LocationTemporaryFailed,
    ReadConfigFailed,
    ConfigTemporaryFailed,
    NothingChanged,
    PartlySwitched,
    Locked,
    Interrupted,
    // The service, and the server it runs.
    ServiceConfFound,
    ServiceRunsOther,
    StoreOtherFirst,
    ServiceDisabled,
    ErrorLogSays,
    ErrorLogSilent,
    ErrorLogMissing,
    ErrorLogUnreadable,
    ServerCannotRun,
    UnknownProject,
    AmbiguousProject,
    NotOneLine,
    NoCurrentProject,
    DryRunAccepted,
    DryRunUnchecked,
    DryRunNoChange,
    HistoryEmpty,
    NothingToUndo,
    ChangedSince,
    RepairedNothing,
    RepairedComplete,
    RepairedPutBack,
    RepairFailed,
    // Bad input, and files the tool cannot take as they are.
    LocationHeld,
    ProjectDeletedNamed,
    BlankArgument,
    NoProjectNamed,
    SeveralProjectsNamed,
    NameInUse,
    NameControlCharacter,
    PathCharacter,
    NoFolder,
    UnknownCommand,
    UnknownOption,
    UnexpectedArgument,
    MissingArgument,
    Usage,
    // A switch's other sites, and the server's check.
    OtherSiteLeft,
    CheckTimedOut,
    StatusRefused,
    StatusTimedOut,
    // What a change did, from the state after it; a document for scripts.
    SwitchedFromTo,
    UndoneFromTo,
    HostPointsAt,
    MainRootFollows,
    StoredHasNoRoot,
    MacroCannotFollow,
    Document,
    // `restart`: the server's check of the configuration as it is.
    RestartRefused,
    RestartTimedOut,
    RestartCannotCheck,
    // A chosen project gone since the list was read; data files held.
    ProjectGone,
    ProjectFileHeld,
    LocationFileHeld,
    // Every project at its own name (hosts).
    HostsOn,
    HostsOff,
    HostsAlreadyOn,
    HostsAlreadyOff,
    HostsFileNames,
    HostNameTaken,
    NoLocalhostPlace,
    HostsFileHeld,
    ProjectServedAt,
    HostsUndone,
    RefusedAsItIs,
};

struct ReportRow {
    Told told;
    std::string_view message;  // as the menus show it; "{}" stands for the subject
    Stream stream;             // on the command line (the menus show everything on their console)
    int status;                // the exit status it calls for; EXIT_DONE for none
    bool fatal;                // "Fatal Error: " before it; the menus pause and end with EXIT_FATAL
};

const ReportRow& rowOf(Told told);

struct ReportEntry {
    Told told = Told::Result;
    std::string subject;             // put in for "{}"
    std::vector<std::string> more;   // put in for the second "{}" on, in turn
    std::vector<std::string> lines;  // shown under the message, each on a line of its own
    os::FileError error;             // why a file failed, on a line of its own
    std::optional<int> status;       // where the status is not the row's (an interrupt's 128 + N)
};

struct Report {
    std::vector<ReportEntry> entries;

    Report& add(Told told, std::string subject = {});
    Report& add(ReportEntry entry);
    Report& append(const Report& other);
};

// The exit status a report calls for: the first one other than EXIT_DONE.
int statusOf(const Report& report);
// Whether the menus end the tool after it.
MenuAction menuActionOf(const Report& report);

// The data file that the report tells is held by another program
// (ProjectFileHeld or LocationFileHeld), if any.
std::optional<Told> heldFileOf(const Report& report);

// A message of the menus without the blank lines that frame it there.
std::string_view withoutBlankLines(std::string_view message);

// The text of one entry as the menus show it, or, `asLine`, as the command
// line does: the message without the blank lines that frame it there.
std::string textOf(const ReportEntry& entry, bool asLine);

// Where reports are shown: the menus' console (both streams are the
// console), or the command line's standard output and standard error.
struct Screen {
    Console& out;
    Console& err;
    bool menus = false;
    // A command asked for a document (--json): of what goes to standard
    // output, only the documents are shown.
    bool documents = false;
    // The held data file that the last report shown told of, so that the
    // menus need not tell it again right after.
    std::optional<Told> heldTold = std::nullopt;
};

// Shows the report. In the menus a fatal one then waits for a key where a
// person is at the console and ends the tool; so does an interrupt held
// back during the change just told. Returns the report's status.
int show(Screen& screen, const Report& report);

// Where an interrupt was held back during the change just told, shows that
// the tool ends now (and in the menus ends it); the status it calls for, or
// EXIT_DONE. Interrupts end the process at once again afterwards.
int endIfInterrupted(Screen& screen);

}  // namespace docroot
