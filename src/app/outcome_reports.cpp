#include "app/outcome_reports.h"

#include <algorithm>
#include <chrono>

#include "app/messages.h"
#include "projects/project_lookup.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

// A folder the configuration points at, named by its project where it is one.
std::string describeRoot(const std::optional<ServedRoot>& root) {
    if (!root) {
        return std::string(messages::STATUS_NO_DOCUMENT_ROOT);
    }
    const std::string path = shownPath(root->path);
    return root->project ? *root->project + " (" + path + ")" : path;
}

// What a change went from or to: a project's name, else its folder.
std::string projectOrFolder(const std::optional<ServedRoot>& root) {
    if (!root) {
        return std::string(messages::STATUS_NO_DOCUMENT_ROOT);
    }
    return root->project.value_or(shownPath(root->path));
}

// The seconds the server's check may take.
std::string checkLimitSeconds() {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(CONFIG_CHECK_LIMIT).count());
}

// "FILE:LINE (ADDRESSES, NAME)": a virtual host, as the status names it.
std::string describeHost(const LocalhostSite& host) {
    std::string text = shownPath(host.file) + ":" + std::to_string(host.line) + " (";
    for (std::size_t i = 0; i < host.addresses.size(); ++i) {
        text.append(i == 0 ? "" : " ").append(host.addresses[i]);
    }
    if (!host.name.empty()) {
        text.append(host.addresses.empty() ? "" : ", ").append(host.name);
    }
    return text.append(")");
}

// A path as one word of a command line, in the shells of both platforms.
std::string commandWord(const std::string& path) {
    const bool plain = !path.empty() && path.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-.,/\\:+@") == std::string::npos;
    return plain ? path : "\"" + path + "\"";
}

std::string_view choiceText(ServiceChoice choice) {
    switch (choice) {
        case ServiceChoice::RunsStoredConf:
            return messages::STATUS_CHOSEN_CONF;
        case ServiceChoice::Running:
            return messages::STATUS_CHOSEN_RUNNING;
        case ServiceChoice::ByDefault:
            return messages::STATUS_CHOSEN_BY_DEFAULT;
        case ServiceChoice::Only:
            break;
    }
    return {};
}

// The hosts that macros make and that cannot follow the project: each Use
// line, and why.
Report macroReport(const std::vector<ChangePlan::MacroRefusal>& refusals) {
    ReportEntry entry;
    entry.told = Told::MacroCannotFollow;
    for (const auto& refusal : refusals) {
        entry.lines.push_back("  " + shownPath(refusal.file) + ":" + std::to_string(refusal.line) + ": " +
                              std::string(trimView(refusal.useLine)));
        switch (refusal.fault) {
            case MacroRootFault::BuiltInMacro:
                entry.lines.emplace_back(messages::MACRO_BUILT_IN);
                break;
            case MacroRootFault::ContinuedUse:
                entry.lines.emplace_back(messages::MACRO_CONTINUED);
                break;
            case MacroRootFault::Unreadable:
                entry.lines.push_back(
                    "    " + shownPath(refusal.error.path) + ": " +
                    (refusal.error.reason.empty() ? os::describeError(refusal.error.code) : refusal.error.reason));
                break;
            case MacroRootFault::NotFound:
            case MacroRootFault::None:
                entry.lines.emplace_back(messages::MACRO_NOT_FOUND);
                break;
        }
    }
    return Report().add(std::move(entry));
}

// What the server's error log said after a start that failed.
Report errorLogReport(const RestartOutcome& restart) {
    Report report;
    if (restart.errorLog.empty()) {
        return report;
    }
    ReportEntry entry;
    entry.subject = shownPath(restart.errorLog);
    const os::FileError& error = restart.errorLogLines.error;
    if (error.code != 0 || !error.path.empty()) {
        entry.told = os::isNotFound(error.code) ? Told::ErrorLogMissing : Told::ErrorLogUnreadable;
        entry.error = error;
    } else if (restart.errorLogLines.lines.empty()) {
        entry.told = Told::ErrorLogSilent;
    } else {
        entry.told = Told::ErrorLogSays;
        entry.lines = restart.errorLogLines.lines;
    }
    return report.add(std::move(entry));
}

// How the restart after a change went, after its line in the history;
// nothing where it took no way or none was recorded.
std::string_view restartNote(const HistoryRestart& restart) {
    if (restart.begun && !restart.finished) {
        return messages::HISTORY_RESTART_CUT_SHORT;
    }
    if (!restart.way) {
        return {};
    }
    return *restart.way == RestartWay::Graceful ? messages::HISTORY_RESTARTED_GRACEFULLY
                                                : messages::HISTORY_STOPPED_AND_STARTED;
}

// A data file that another program holds is told as held, whatever failed
// on it: it will do once let go of, so nothing calls for a re-install.
Told heldOrFailed(Told failed, const os::FileError& error) {
    if (!os::isHeldByAnotherProgram(error.code)) {
        return failed;
    }
    switch (failed) {
        case Told::LoadProjectsFailed:
        case Told::AddFailed:
        case Told::DeleteFailed:
            return Told::ProjectFileHeld;
        case Told::LocationFileFailed:
        case Told::NoLocationFile:
        case Told::LocationTemporaryFailed:
            return Told::LocationFileHeld;
        default:
            return failed;
    }
}

}  // namespace

std::string_view restartName(const RestartOutcome& restart) {
    if (!restart.connected) {
        return "noServiceManager";
    }
    switch (restart.result) {
        case RestartResult::Started:
            return "started";
        case RestartResult::CannotOpen:
            return "cannotOpen";
        case RestartResult::NotStarted:
            return "notStarted";
        case RestartResult::StoppedAgain:
            return "stoppedAgain";
        case RestartResult::Interrupted:
            return "startRequested";
        case RestartResult::Disabled:
            return "disabled";
    }
    return {};
}

std::optional<std::string_view> wayName(const std::optional<RestartWay>& way) {
    if (!way) {
        return std::nullopt;
    }
    return *way == RestartWay::Graceful ? "graceful" : "stopAndStart";
}

std::string_view stateName(os::ServiceState state) {
    switch (state) {
        case os::ServiceState::Running:
            return messages::SERVICE_RUNNING;
        case os::ServiceState::Starting:
            return messages::SERVICE_STARTING;
        case os::ServiceState::Stopped:
            return messages::SERVICE_STOPPED;
        case os::ServiceState::Unknown:
        case os::ServiceState::NoSuchService:
        case os::ServiceState::CannotOpen:
            break;
    }
    return messages::SERVICE_UNKNOWN;
}

Report fileErrorReport(Told failed, const os::FileError& error) {
    ReportEntry entry;
    entry.told = heldOrFailed(failed, error);
    entry.error = error;
    return Report().add(std::move(entry));
}

Report reportOf(const LocationCheckOutcome& check, Told unusable, const std::string& path) {
    if (check.result == LocationCheck::Valid) {
        return {};
    }
    const bool held = check.result == LocationCheck::Unreadable && os::isHeldByAnotherProgram(check.error.code);
    const bool noRoot = check.result == LocationCheck::MissingLines;
    // Storing the same file again would not help: the message says what is missing.
    Report report = fileErrorReport(held                                           ? Told::LocationHeld
                                    : noRoot && unusable == Told::LocationUnusable ? Told::StoredHasNoRoot
                                                                                   : unusable,
                                    check.error);
    ReportEntry& entry = report.entries.front();
    entry.subject = shownPath(path);
    if (noRoot && entry.told != Told::StoredHasNoRoot) {
        entry.lines.emplace_back(messages::NO_ROOT_TO_FOLLOW);
    }
    return report;
}

Report reportOf(const StoreOutcome& stored) {
    switch (stored.result) {
        case StoreResult::Stored:
            break;
        case StoreResult::NoLocationFile:
            return fileErrorReport(Told::NoLocationFile, stored.error);
        case StoreResult::WriteFailed:
            return fileErrorReport(Told::LocationTemporaryFailed, stored.error);
    }
    return Report().add(Told::LocationChanged);
}

Report reportOf(const ProjectFileOutcome& outcome, Told done, Told failed, const std::string& subject) {
    return outcome.done ? Report().add(done, subject) : fileErrorReport(failed, outcome.error);
}

Report noDataFolderReport(const DataFolder& data) {
    ReportEntry entry;
    entry.told = Told::LoadProjectsFailed;
    std::string places;
    for (const auto& folder : data.lookedAt()) {
        places.append(places.empty() ? "" : " or ").append(folder);
    }
    entry.lines = {std::string(messages::NO_DATA_FOLDER).append(places), std::string(messages::DATA_FOLDER_PLACES)};
    return Report().add(std::move(entry));
}

Report reportOf(const SwitchOutcome& outcome) {
    switch (outcome.result) {
        case SwitchResult::Done:
            break;
        case SwitchResult::ReadFailed:
            return fileErrorReport(Told::ReadConfigFailed, outcome.error);
        case SwitchResult::WriteFailed:
            return fileErrorReport(Told::ConfigTemporaryFailed, outcome.error);
        case SwitchResult::Refused: {
            ReportEntry entry;
            entry.told = Told::Refused;
            entry.lines = outcome.serverLines;
            return Report().add(std::move(entry));
        }
        case SwitchResult::TimedOut:
            return Report().add(Told::CheckTimedOut, checkLimitSeconds());
        case SwitchResult::NotReplaced:
            return fileErrorReport(Told::ConfigTemporaryFailed, outcome.error).add(Told::NothingChanged);
        case SwitchResult::ServerCannotRun:
            return serverCannotRunReport(Told::ServerCannotRun, outcome.error);
        case SwitchResult::MacroCannotFollow:
            return macroReport(outcome.macroRefusals);
        case SwitchResult::PartlyCommitted: {
            Report report = fileErrorReport(Told::ConfigTemporaryFailed, outcome.error);
            ReportEntry entry;
            entry.told = Told::PartlySwitched;
            for (const auto& file : outcome.committed) {
                entry.lines.push_back("  " + shownPath(file));
            }
            return report.add(std::move(entry));
        }
    }
    return {};
}

Report serverCannotRunReport(Told told, const os::FileError& program) {
    ReportEntry entry;
    entry.told = told;
    entry.lines.push_back("  " + shownPath(program.path) + ": " +
                          (program.reason.empty() ? os::describeError(program.code) : program.reason));
    return Report().add(std::move(entry));
}

Report otherSitesReport(const std::vector<OtherSiteHost>& otherSites) {
    Report report;
    for (const auto& site : otherSites) {
        ReportEntry entry;
        entry.told = Told::OtherSiteLeft;
        entry.subject = std::to_string(site.place.port);
        entry.more = {site.name, shownPath(site.file) + ":" + std::to_string(site.line)};
        report.add(std::move(entry));
    }
    return report;
}

Report reportOf(const RestartOutcome& restart) {
    Report report;
    if (!restart.connected) {
        report.add(Told::NoServiceManager);
    }
    switch (restart.result) {
        case RestartResult::Started:
            return report.add(Told::Started);
        case RestartResult::CannotOpen:
            return report.add(Told::CannotOpenService);
        case RestartResult::NotStarted:
            return report.add(Told::NotStarted);
        case RestartResult::StoppedAgain:
            return report.add(Told::StoppedAgain).append(errorLogReport(restart));
        case RestartResult::Interrupted:
            return report.add(Told::StartNotAwaited);
        case RestartResult::Disabled:
            return report.add(Told::ServiceDisabled, restart.service);
    }
    return report;
}

Report unreadableDataReport(const StackState& state) {
    if (!state.projects.read) {
        return fileErrorReport(Told::LoadProjectsFailed, state.projects.error);
    }
    if (!state.location.read) {
        return fileErrorReport(Told::LocationFileFailed, state.location.error);
    }
    return {};
}

Report reportOf(const StackState& state) {
    if (Report unreadable = unreadableDataReport(state); !unreadable.entries.empty()) {
        return unreadable;
    }
    Report report;
    report.add(Told::Result, std::string(messages::STATUS_CONF).append(shownPath(state.location.path)).append("\n"));
    if (state.check.result != LocationCheck::Valid) {
        report.append(reportOf(state.check, Told::LocationUnusable, state.location.path));
    } else if (!state.served.read) {
        report.append(fileErrorReport(Told::ReadConfigFailed, state.served.error));
    } else {
        report.add(
            Told::Result,
            std::string(messages::STATUS_DOCUMENT_ROOT).append(describeRoot(state.served.mainRoot)).append("\n"));
        for (const auto& host : state.served.hosts) {
            report.add(Told::Result, std::string(messages::STATUS_VIRTUAL_HOST)
                                         .append(describeHost(host))
                                         .append(": ")
                                         .append(describeRoot(host.root))
                                         .append("\n"));
        }
        report.append(verdictReport(state.verdict, Told::StatusRefused, Told::StatusTimedOut));
    }
    if (state.service) {
        const FoundService& service = *state.service;
        report.add(Told::Result, std::string(messages::STATUS_SERVICE)
                                     .append(service.name)
                                     .append(": ")
                                     .append(stateName(service.state))
                                     .append(replaceAll(choiceText(service.choice), "{}", service.passedOver))
                                     .append("\n"));
        if (!service.server.configFile.empty()) {
            const bool stored = sameFileAnyway(service.server.configFile, state.location.path);
            report.add(Told::Result, replaceAll(messages::STATUS_SERVICE_CONF, "{}", service.name)
                                         .append(shownPath(service.server.configFile))
                                         .append(stored ? std::string_view() : messages::STATUS_NOT_STORED)
                                         .append("\n"));
        }
    }
    if (state.restartPending.value_or(false)) {
        report.add(Told::Result, std::string(messages::RESTART_PENDING));
    }
    if (state.restartCutShort) {
        report.add(Told::Result, std::string(messages::RESTART_CUT_SHORT));
    }
    return report;
}

Report verdictReport(const ServerVerdict& verdict, Told refused, Told timedOut) {
    Report report;
    if (verdict.timedOut) {
        report.add(timedOut, checkLimitSeconds());
    } else if (verdict.refused) {
        ReportEntry entry;
        entry.told = refused;
        entry.lines = verdict.lines;
        report.add(std::move(entry));
    }
    return report;
}

Report changeReport(const ChangeDone& change) {
    Report report;
    report.add(Told::Switched);
    const bool undo = change.kind == HistoryKind::Undo;
    const std::optional<ServedRoot>& now = change.after.served.mainRoot;
    ReportEntry named;
    named.told = undo ? Told::UndoneFromTo : Told::SwitchedFromTo;
    named.subject = change.from;
    named.more = {projectOrFolder(now)};
    report.add(std::move(named));
    const auto replaced = [&change](const std::string& file) {
        return std::any_of(change.files.begin(), change.files.end(),
                           [&file](const std::string& one) { return sameFileAnyway(one, file); });
    };
    const std::string& mainFile = change.after.served.mainRootFile;
    if (!mainFile.empty() && replaced(mainFile) && !sameFileAnyway(mainFile, change.after.location.path)) {
        report.add(Told::MainRootFollows, shownPath(mainFile));
    }
    // Each host for localhost, as it now stands: where it points elsewhere
    // than the main server, and, once for its file, where the change made
    // it point there too.
    std::vector<std::string> told;
    for (const auto& host : change.after.served.hosts) {
        const bool there = now && host.root && samePath(host.root->path, now->path);
        if (there && (host.inherited || !replaced(host.file))) {
            continue;
        }
        ReportEntry entry;
        entry.told = there ? Told::AlsoChanged : Told::HostPointsAt;
        const std::string file = shownPath(host.file);
        entry.subject = there ? file : file + ":" + std::to_string(host.line);
        entry.more = {describeRoot(host.root)};
        const std::string text = textOf(entry, false);
        if (std::find(told.begin(), told.end(), text) == told.end()) {
            told.push_back(text);
            report.add(std::move(entry));
        }
    }
    return report.append(otherSitesReport(change.after.served.otherSites)).add(Told::Restarting);
}

Report reportOf(const RepairOutcome& repair) {
    ReportEntry entry;
    entry.subject = repair.label.to;
    switch (repair.result) {
        case RepairResult::NoneNeeded:
            return {};
        case RepairResult::NothingChanged:
            entry.told = Told::RepairedNothing;
            break;
        case RepairResult::Completed:
            entry.told = Told::RepairedComplete;
            break;
        case RepairResult::PutBack:
            entry.told = Told::RepairedPutBack;
            for (const auto& file : repair.files) {
                entry.lines.push_back("  " + shownPath(file));
            }
            break;
        case RepairResult::Failed:
            entry.told = Told::RepairFailed;
            entry.error = repair.error;
            break;
    }
    return Report().add(std::move(entry));
}

Report historyReport(const std::vector<HistoryEntry>& history) {
    Report report;
    if (history.empty()) {
        return report.add(Told::HistoryEmpty);
    }
    for (const auto& entry : history) {
        std::string text = entry.time + " UTC  ";
        text.append(entry.label.kind == HistoryKind::Undo    ? "undo    "
                    : entry.label.kind == HistoryKind::Hosts ? "hosts   "
                                                             : "switch  ");
        text.append(entry.label.from).append(" -> ").append(entry.label.to);
        text.append(restartNote(entry.restart));
        text.append(entry.state == HistoryState::Pending ? "  (cut short)\n" : "\n");
        for (const auto& file : entry.files) {
            text.append("    ").append(shownPath(file.target)).append("\n");
        }
        report.add(Told::Result, text);
    }
    return report;
}

Report otherConfReport(const FoundService& service, const std::string& storedConf, bool commandLine) {
    ReportEntry entry;
    entry.told = Told::ServiceRunsOther;
    entry.subject = service.name;
    entry.more = {shownPath(service.server.configFile), shownPath(storedConf)};
    Report report;
    report.add(std::move(entry));
    if (commandLine) {
        report.add(Told::StoreOtherFirst, commandWord(shownPath(service.server.configFile)));
    }
    return report;
}

Report foundConfReport(const FoundService& service, const StoreOutcome& stored) {
    if (stored.result != StoreResult::Stored) {
        return reportOf(stored);
    }
    ReportEntry entry;
    entry.told = Told::ServiceConfFound;
    entry.subject = service.name;
    entry.more = {shownPath(service.server.configFile)};
    return Report().add(std::move(entry));
}

std::string projectLine(std::string_view mark, const Project& project) {
    return std::string(mark).append(project.name).append("\t").append(project.src).append("\n");
}

std::string projectNamed(const Project& project) { return project.name + " (" + project.src + ")"; }

}  // namespace docroot
