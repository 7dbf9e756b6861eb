/*
 * Turns a report, a list of entries each naming a Told with its details, into text on the right
 * stream and an exit status. One constant table gives each Told its message, stream, status and
 * whether it is fatal; the build stops unless the rows stand in the enum's order, because they are
 * looked up by index. Callers build a report with add and append, then pass it to show, which
 * writes the entries in order, notes a held data file and works out the status. On the command
 * line show returns that status for the caller to pass on; in the menus a fatal or interrupted
 * report ends the process there. Interrupts held back during a change are settled by
 * endIfInterrupted, which reports through show itself, so the two functions call each other.
 */
#include "app/report.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/messages.h"
#include "os/interrupt.h"
#include "os/terminal.h"
#include "text/paths.h"

namespace docroot {

namespace {

using namespace messages;

// Serves twice: as the placeholder that textOf looks for in a message, and as the message of the
// Result and Document rows. Those two never reach the replacement, as textOf takes their subject
// whole.
constexpr std::string_view SUBJECT = "{}";

// clang-format off
constexpr std::array REPORT_TABLE = {
    //        told                           message                  stream        status              fatal
    ReportRow{Told::Result,                  SUBJECT,                 Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::LocationChanged,         LOCATION_CHANGED,        Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::LocationNotFound,        NOT_FOUND,               Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::LocationNotValid,        NOT_VALID,               Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::LocationUnusable,        LOCATION_UNUSABLE,       Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::ProjectAdded,            PROJECT_ADDED,           Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::ProjectDeleted,          PROJECT_DELETED,         Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::Switched,                SWITCHED,                Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::AlsoChanged,             ALSO_CHANGED,            Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::Restarting,              RESTARTING,              Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::Refused,                 REJECTED,                Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::Started,                 STARTED,                 Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::StartNotAwaited,         START_NOT_AWAITED,       Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::NoServiceManager,        NO_SERVICE_MANAGER,      Stream::Err,  EXIT_NOT_RESTARTED, false},
    ReportRow{Told::NotStarted,              NOT_STARTED,             Stream::Err,  EXIT_NOT_RESTARTED, false},
    ReportRow{Told::StoppedAgain,            STOPPED_AGAIN,           Stream::Err,  EXIT_NOT_RESTARTED, false},
    ReportRow{Told::CannotOpenService,       ERROR_OPEN_SERVICE,      Stream::Err,  EXIT_NOT_RESTARTED, true},
    ReportRow{Told::LoadProjectsFailed,      ERROR_LOAD_PROJECTS,     Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::AddFailed,               ERROR_ADD_PROJECT,       Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::DeleteFailed,            ERROR_DELETE_PROJECT,    Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::LocationFileFailed,      ERROR_LOCATION_FILE,     Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::NoLocationFile,          ERROR_NO_LOCATION_FILE,  Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::LocationTemporaryFailed, ERROR_LOCATION_TEMP,     Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::ReadConfigFailed,        ERROR_READ_CONF,         Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::ConfigTemporaryFailed,   ERROR_CONF_TEMP,         Stream::Err,  EXIT_FATAL,         true},
    ReportRow{Told::NothingChanged,          NOTHING_CHANGED,         Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::PartlySwitched,          PARTLY_SWITCHED,         Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::Locked,                  LOCK_GAVE_UP,            Stream::Err,  EXIT_LOCKED,        false},
    ReportRow{Told::Interrupted,             INTERRUPTED,             Stream::Err,  EXIT_DONE,          false},
    // The service, and the server it runs.
    ReportRow{Told::ServiceConfFound,        SERVICE_CONF_FOUND,      Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::ServiceRunsOther,        SERVICE_RUNS_OTHER,      Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::StoreOtherFirst,         STORE_OTHER_FIRST,       Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::ServiceDisabled,         SERVICE_DISABLED,        Stream::Err,  EXIT_NOT_RESTARTED, false},
    ReportRow{Told::ErrorLogSays,            ERROR_LOG_SAYS,          Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::ErrorLogSilent,          ERROR_LOG_SILENT,        Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::ErrorLogMissing,         ERROR_LOG_MISSING,       Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::ErrorLogUnreadable,      ERROR_LOG_UNREADABLE,    Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::ServerCannotRun,         SERVER_CANNOT_RUN,       Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::UnknownProject,          UNKNOWN_PROJECT,         Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::AmbiguousProject,        AMBIGUOUS_PROJECT,       Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::NotOneLine,              ONE_LINE_ONLY,           Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::NoCurrentProject,        NO_CURRENT_PROJECT,      Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::DryRunAccepted,          DRY_RUN_ACCEPTED,        Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::DryRunUnchecked,         DRY_RUN_UNCHECKED,       Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::DryRunNoChange,          DRY_RUN_NO_CHANGE,       Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HistoryEmpty,            HISTORY_EMPTY,           Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::NothingToUndo,           NOTHING_TO_UNDO,         Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::ChangedSince,            CHANGED_SINCE,           Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::RepairedNothing,         REPAIRED_NOTHING,        Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::RepairedComplete,        REPAIRED_COMPLETE,       Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::RepairedPutBack,         REPAIRED_PUT_BACK,       Stream::Err,  EXIT_DONE,          false},
    ReportRow{Told::RepairFailed,            REPAIR_FAILED,           Stream::Err,  EXIT_FATAL,         false},
    // Bad input, and files the tool cannot take as they are.
    ReportRow{Told::LocationHeld,            LOCATION_HELD,           Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::ProjectDeletedNamed,     PROJECT_DELETED_NAMED,   Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::BlankArgument,           BLANK_ARGUMENT,          Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::NoProjectNamed,          NO_PROJECT_NAMED,        Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::SeveralProjectsNamed,    SEVERAL_PROJECTS_NAMED,  Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::NameInUse,               NAME_IN_USE,             Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::NameControlCharacter,    NAME_CONTROL_CHARACTER,  Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::PathCharacter,           PATH_CHARACTER,          Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::NoFolder,                NO_FOLDER,               Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::UnknownCommand,          UNKNOWN_COMMAND,         Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::UnknownOption,           UNKNOWN_OPTION,          Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::UnexpectedArgument,      UNEXPECTED_ARGUMENT,     Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::MissingArgument,         MISSING_ARGUMENT,        Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::Usage,                   USAGE,                   Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::OtherSiteLeft,           OTHER_SITE_LEFT,         Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::CheckTimedOut,           CHECK_TIMED_OUT,         Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::StatusRefused,           STATUS_REFUSED,          Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::StatusTimedOut,          STATUS_TIMED_OUT,        Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::SwitchedFromTo,          SWITCHED_FROM_TO,        Stream::CommandLineOut, EXIT_DONE, false},
    ReportRow{Told::UndoneFromTo,            UNDONE_FROM_TO,          Stream::CommandLineOut, EXIT_DONE, false},
    ReportRow{Told::HostPointsAt,            HOST_POINTS_AT,          Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::MainRootFollows,         MAIN_ROOT_FOLLOWS,       Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::StoredHasNoRoot,         STORED_HAS_NO_ROOT,      Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::MacroCannotFollow,       MACRO_CANNOT_FOLLOW,     Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::Document,                SUBJECT,                 Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::RestartRefused,          RESTART_REFUSED,         Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::RestartTimedOut,         RESTART_TIMED_OUT,       Stream::Err,  EXIT_REFUSED,       false},
    ReportRow{Told::RestartCannotCheck,      RESTART_CANNOT_CHECK,    Stream::Err,  EXIT_REFUSED,       false},
    // A chosen project gone since the list was read; data files held.
    ReportRow{Told::ProjectGone,             PROJECT_GONE,            Stream::Err,  EXIT_USAGE,         false},
    ReportRow{Told::ProjectFileHeld,         PROJECT_FILE_HELD,       Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::LocationFileHeld,        LOCATION_FILE_HELD,      Stream::Err,  EXIT_FATAL,         false},
    // Every project at its own name (hosts).
    ReportRow{Told::HostsOn,                 HOSTS_ON,                Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HostsOff,                HOSTS_OFF,               Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HostsAlreadyOn,          HOSTS_ALREADY_ON,        Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HostsAlreadyOff,         HOSTS_ALREADY_OFF,       Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HostsFileNames,          HOSTS_FILE_NAMES,        Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HostNameTaken,           HOST_NAME_TAKEN,         Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::NoLocalhostPlace,        NO_LOCALHOST_PLACE,      Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::HostsFileHeld,           HOSTS_FILE_HELD,         Stream::Err,  EXIT_FATAL,         false},
    ReportRow{Told::ProjectServedAt,         PROJECT_SERVED_AT,       Stream::Out,  EXIT_DONE,          false},
    ReportRow{Told::HostsUndone,             HOSTS_UNDONE,            Stream::CommandLineOut, EXIT_DONE, false},
    ReportRow{Told::RefusedAsItIs,           REFUSED_AS_IT_IS,        Stream::Err,  EXIT_REFUSED,       false},
};
// clang-format on

// The table holds each Told once, in the enum's order.
constexpr bool tableInOrder() {
    // rowOf uses the enum value as the index, so a row out of place would give one Told the
    // message, stream and status of another. A row left out or doubled in the middle shifts those
    // after it and is caught here as well.
    for (std::size_t i = 0; i < REPORT_TABLE.size(); ++i) {
        if (static_cast<std::size_t>(REPORT_TABLE[i].told) != i) {
            return false;
        }
    }
    // The loop cannot see rows missing at the end, so the size is compared too. This needs
    // RefusedAsItIs to be the last value of Told: when a value is added after it, name the new one
    // here, or a missing row for it goes unnoticed and rowOf reads past the table.
    return REPORT_TABLE.size() == static_cast<std::size_t>(Told::RefusedAsItIs) + 1;
}
// Checked while compiling, which is why rowOf needs no check of its own at run time.
static_assert(tableInOrder());

// Says why a file failed, on a line after the message about it: two
// spaces, the path, ": " and the tool's reason or else the system's. Nothing
// for a file that does not exist, or where no reason is known.
std::string reasonLine(const os::FileError& error) {
    // An entry about no file has an empty path and so gets no line. A reason of the tool's own is
    // enough even with code 0; without one, code 0 means there is nothing to explain.
    if (error.path.empty() || os::isNotFound(error.code) || (error.reason.empty() && error.code == 0)) {
        return {};
    }
    // The tool's reason wins where both are set; the system's text for the code is looked up just
    // when the reason is empty.
    return "  " + shownPath(error.path) + ": " + (error.reason.empty() ? os::describeError(error.code) : error.reason) +
           "\n";
}

// Called by show in the menus, just before the process ends on a fatal report that no interrupt
// cut short.
void showFatalPause(Screen& screen) {
    Console& console = screen.out;
    // The message may still sit in the output buffer, and it has to be on the screen before any
    // wait begins.
    std::fflush(console.output);
    // So that a console window does not vanish before the message can be
    // read. Only a person at a terminal needs the wait; scripts are not held up.
    if (os::runPlatformPause() || console.inputFd < 0 || !os::isTerminal(console.inputFd)) {
        return;
    }
    say(console, PRESS_ENTER);
    // The line typed is read just to wait for the key and is then dropped.
    std::string ignored;
    askLine(console, ignored);
}

}  // namespace

// Strips line breaks at both ends and keeps those inside: "\n\nDone.\nBye.\n" becomes
// "Done.\nBye.". Spaces are not touched, and a message of nothing but line breaks becomes empty.
// The result is a view into the caller's text, so that text must outlive it.
std::string_view withoutBlankLines(std::string_view message) {
    while (!message.empty() && message.front() == '\n') {
        message.remove_prefix(1);
    }
    while (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    return message;
}

// A direct index without a bounds check: `told` must be a real value of the enum. The row is part
// of a constant table, so the reference stays good for the whole run.
const ReportRow& rowOf(Told told) { return REPORT_TABLE[static_cast<std::size_t>(told)]; }


// A short form for an entry with just a subject. Entries that also need more subjects, lines, a
// file error or a status of their own go through the other add.
Report& Report::add(Told told, std::string subject) {
    ReportEntry entry;
    entry.told = told;
    entry.subject = std::move(subject);
    return add(std::move(entry));
}

// Returns the report itself, so calls can be chained. Order matters: entries are shown in the
// order they were added, and statusOf takes the first failure it meets.
Report& Report::add(ReportEntry entry) {
    entries.push_back(std::move(entry));
    return *this;
}

// Copies the entries of `other` behind those already here and leaves `other` as it was. `other`
// must not be this same report, as a vector cannot insert a range of its own elements.
Report& Report::append(const Report& other) {
    entries.insert(entries.end(), other.entries.begin(), other.entries.end());
    return *this;
}

// The first held file in the report counts; where both the project and the location file are held,
// the one told earlier is returned.
std::optional<Told> heldFileOf(const Report& report) {
    for (const auto& entry : report.entries) {
        if (entry.told == Told::ProjectFileHeld || entry.told == Told::LocationFileHeld) {
            return entry.told;
        }
    }
    return std::nullopt;
}

// The first entry whose status is not EXIT_DONE decides, and later ones cannot change it. For
// Switched, NotStarted, ErrorLogSays the result is EXIT_NOT_RESTARTED: the first is EXIT_DONE and
// is passed over, the second decides. An empty report gives EXIT_DONE.
int statusOf(const Report& report) {
    for (const auto& entry : report.entries) {
        // A status set on the entry itself goes before the table's. Interrupted depends on this:
        // its row says EXIT_DONE, and the real number comes with the entry.
        const int status = entry.status.value_or(rowOf(entry.told).status);
        if (status != EXIT_DONE) {
            return status;
        }
    }
    return EXIT_DONE;
}

// One fatal or interrupted entry anywhere in the report is enough to end the menus; an empty
// report lets them go on.
MenuAction menuActionOf(const Report& report) {
    const bool ends = std::any_of(report.entries.begin(), report.entries.end(), [](const ReportEntry& entry) {
        // Interrupted is named here rather than marked fatal in the table, because the fatal mark
        // would also put the FATAL text before its message.
        return rowOf(entry.told).fatal || entry.told == Told::Interrupted;
    });
    return ends ? MenuAction::End : MenuAction::Continue;
}

// Builds one entry's text: the message, then its extra lines, then the reason its file failed.
// `asLine` is the command line's form, with the blank lines around the message cut off and one
// line break at the end; the menus keep the message's own spacing.
std::string textOf(const ReportEntry& entry, bool asLine) {
    const ReportRow& row = rowOf(entry.told);
    std::string text;
    // A fatal message is taken as it stands: no placeholder is filled, the entry's subject is not
    // shown, and `asLine` makes no difference. Details of a fatal entry therefore belong in its
    // lines or its file error.
    if (row.fatal) {
        text.append(FATAL).append(row.message).append("\n");
    } else if (entry.told == Told::Result || entry.told == Told::Document) {
        // Text that is already complete, taken without an added line break, so the subject must
        // bring its own.
        text = entry.subject;
    } else {
        std::string_view message = asLine ? withoutBlankLines(row.message) : row.message;
        // The subject, then the others in turn.
        std::size_t next = 0;
        // Each round copies the text before a placeholder, puts in the value and cuts both off the
        // message. With "{} was {}", subject "a" and `more` holding "b", the first round gives
        // "a", the second " was b". As the search goes on in what is left of the message, a "{}"
        // inside a project's name or path is shown as it is and not filled.
        for (auto at = message.find(SUBJECT); at != std::string_view::npos; at = message.find(SUBJECT)) {
            text.append(message.substr(0, at));
            // `next` is 0 for the subject and n for more[n - 1], so `next <= more.size()` is the
            // bound that keeps the index inside. A placeholder without a value becomes empty text.
            text.append(next == 0 ? entry.subject : next <= entry.more.size() ? entry.more[next - 1] : std::string());
            ++next;
            message.remove_prefix(at + SUBJECT.size());
        }
        text.append(message);
        if (asLine) {
            text.append("\n");
        }
    }
    for (const auto& line : entry.lines) {
        text.append(line).append("\n");
    }
    return text.append(reasonLine(entry.error));
}

int show(Screen& screen, const Report& report) {
    for (const auto& entry : report.entries) {
        const Stream stream = rowOf(entry.told).stream;
        // The menus leave out what is meant for the command line alone. When documents are asked
        // for, standard output carries nothing but the Document entry, so that a program can read
        // it, while errors are still told. An entry left out here still counts for the status, the
        // held file and the end of the menus, which look at the whole report.
        if ((screen.menus && stream == Stream::CommandLineOut) ||
            (screen.documents && stream != Stream::Err && entry.told != Told::Document)) {
            continue;
        }
        // In the menus errors go to the same output as the rest; the split into two streams is for
        // the command line.
        const bool toErr = !screen.menus && stream == Stream::Err;
        if (toErr) {
            // What went to standard output before goes out first, so that a
            // terminal shows the two in the order they were said.
            std::fflush(screen.out.output);
        }
        say(toErr ? screen.err : screen.out, textOf(entry, !screen.menus));
    }
    // Set anew by every call, so a report without a held file clears what an earlier one left.
    screen.heldTold = heldFileOf(report);
    const int status = statusOf(report);
    if (screen.menus && menuActionOf(report) == MenuAction::End) {
        const bool interrupted = std::any_of(report.entries.begin(), report.entries.end(),
                                             [](const ReportEntry& entry) { return entry.told == Told::Interrupted; });
        // Whoever pressed Ctrl-C during the change is not kept waiting for a key.
        if (!interrupted && endIfInterrupted(screen) == EXIT_DONE) {
            showFatalPause(screen);
        }
        // An interrupt keeps its own status, but any other end from the menus is EXIT_FATAL
        // whatever the row says. CannotOpenService, for one, gives EXIT_NOT_RESTARTED on the
        // command line and EXIT_FATAL here.
        endProcess(screen.out, interrupted ? status : EXIT_FATAL);
    }
    return status;
}

// Ends the time in which interrupts are held back, and tells of one that came meanwhile. EXIT_DONE
// means none came and the caller may go on; any other value is the status to end with. In the
// menus an interrupt ends the process inside show.
int endIfInterrupted(Screen& screen) {
    // Taken before the release, so that what follows works from this copy. The release is done on
    // both paths, whether or not an interrupt came.
    const int held = os::heldInterrupt();
    os::releaseInterrupts();
    if (held == 0) {
        return EXIT_DONE;
    }
    ReportEntry entry;
    entry.told = Told::Interrupted;
    // Without this the status would be the row's EXIT_DONE, and an interrupted run would look like
    // a finished one.
    entry.status = held;
    show(screen, Report().add(std::move(entry)));
    return held;
}

}  // namespace docroot
