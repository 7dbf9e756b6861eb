#include "app/outcome_reports.h"

#include <chrono>

#include "app/messages.h"
#include "projects/project_lookup.h"
#include "text/text.h"

namespace docroot {

namespace {

// A folder the configuration points at, named by its project where it is one.
std::string describeRoot(const std::optional<std::string>& root, const ProjectList& projects) {
    if (!root) {
        return std::string(messages::STATUS_NO_DOCUMENT_ROOT);
    }
    const Project* project = findByFolder(projects, *root);
    return project == nullptr ? *root : project->name + " (" + *root + ")";
}

// The seconds the server's check may take.
std::string checkLimitSeconds() {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(CONFIG_CHECK_LIMIT).count());
}

// "FILE:LINE (ADDRESSES, NAME)": a virtual host, as the status names it.
std::string describeHost(const HostRoot& host) {
    std::string text = host.file + ":" + std::to_string(host.line) + " (";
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

// What the server's error log said after a start that failed.
Report errorLogReport(const RestartOutcome& restart) {
    Report report;
    if (restart.errorLog.empty()) {
        return report;
    }
    ReportEntry entry;
    entry.subject = restart.errorLog;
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
    Report report = fileErrorReport(held ? Told::LocationHeld : unusable, check.error);
    report.entries.front().subject = path;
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
        case SwitchResult::Done: {
            Report report;
            report.add(Told::Switched);
            for (const auto& file : outcome.alsoChanged) {
                report.add(Told::AlsoChanged, file);
            }
            return report.append(otherSitesReport(outcome.otherSites)).add(Told::Restarting);
        }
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
        case SwitchResult::ServerCannotRun: {
            ReportEntry entry;
            entry.told = Told::ServerCannotRun;
            const os::FileError& error = outcome.error;
            entry.lines.push_back("  " + error.path + ": " +
                                  (error.reason.empty() ? os::describeError(error.code) : error.reason));
            return Report().add(std::move(entry));
        }
        case SwitchResult::PartlyCommitted: {
            Report report = fileErrorReport(Told::ConfigTemporaryFailed, outcome.error);
            ReportEntry entry;
            entry.told = Told::PartlySwitched;
            for (const auto& file : outcome.committed) {
                entry.lines.push_back("  " + file);
            }
            return report.add(std::move(entry));
        }
    }
    return {};
}

Report otherSitesReport(const std::vector<OtherSiteHost>& otherSites) {
    Report report;
    for (const auto& site : otherSites) {
        ReportEntry entry;
        entry.told = Told::OtherSiteLeft;
        entry.subject = std::to_string(site.place.port);
        entry.more = {site.name, site.file + ":" + std::to_string(site.line)};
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

Report reportOf(const Status& status) {
    if (!status.projects.read) {
        return fileErrorReport(Told::LoadProjectsFailed, status.projects.error);
    }
    if (!status.location.read) {
        return fileErrorReport(Told::LocationFileFailed, status.location.error);
    }
    const ProjectList& projects = status.projects.projects;
    Report report;
    report.add(Told::Result, std::string(messages::STATUS_CONF).append(status.location.path).append("\n"));
    if (status.check.result != LocationCheck::Valid) {
        report.append(reportOf(status.check, Told::LocationUnusable, status.location.path));
    } else if (!status.root.read) {
        report.append(fileErrorReport(Told::ReadConfigFailed, status.root.error));
    } else {
        report.add(
            Told::Result,
            std::string(messages::STATUS_DOCUMENT_ROOT).append(describeRoot(status.root.root, projects)).append("\n"));
        for (const auto& host : status.hosts) {
            report.add(Told::Result, std::string(messages::STATUS_VIRTUAL_HOST)
                                         .append(describeHost(host))
                                         .append(": ")
                                         .append(describeRoot(host.root, projects))
                                         .append("\n"));
        }
        if (status.server.timedOut) {
            report.add(Told::StatusTimedOut, checkLimitSeconds());
        } else if (status.server.refused) {
            ReportEntry entry;
            entry.told = Told::StatusRefused;
            entry.lines = status.server.lines;
            report.add(std::move(entry));
        }
    }
    if (status.service) {
        const FoundService& service = *status.service;
        report.add(Told::Result, std::string(messages::STATUS_SERVICE)
                                     .append(service.name)
                                     .append(": ")
                                     .append(stateName(service.state))
                                     .append(replaceAll(choiceText(service.choice), "{}", service.passedOver))
                                     .append("\n"));
        if (!service.server.configFile.empty()) {
            const bool stored = samePath(service.server.configFile, status.location.path) ||
                                os::sameFile(service.server.configFile, status.location.path);
            report.add(Told::Result, replaceAll(messages::STATUS_SERVICE_CONF, "{}", service.name)
                                         .append(service.server.configFile)
                                         .append(stored ? std::string_view() : messages::STATUS_NOT_STORED)
                                         .append("\n"));
        }
    }
    if (status.restartPending.value_or(false)) {
        report.add(Told::Result, std::string(messages::RESTART_PENDING));
    }
    return report;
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
                entry.lines.push_back("  " + file);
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
        text.append(entry.label.kind == HistoryKind::Undo ? "undo    " : "switch  ");
        text.append(entry.label.from).append(" -> ").append(entry.label.to);
        text.append(entry.state == HistoryState::Pending ? "  (cut short)\n" : "\n");
        for (const auto& file : entry.files) {
            text.append("    ").append(file.target).append("\n");
        }
        report.add(Told::Result, text);
    }
    return report;
}

Report otherConfReport(const FoundService& service, const std::string& storedConf, bool commandLine) {
    ReportEntry entry;
    entry.told = Told::ServiceRunsOther;
    entry.subject = service.name;
    entry.more = {service.server.configFile, storedConf};
    Report report;
    report.add(std::move(entry));
    if (commandLine) {
        report.add(Told::StoreOtherFirst, commandWord(service.server.configFile));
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
    entry.more = {service.server.configFile};
    return Report().add(std::move(entry));
}

std::string projectLine(std::string_view mark, const Project& project) {
    return std::string(mark).append(project.name).append("\t").append(project.src).append("\n");
}

std::string projectNamed(const Project& project) { return project.name + " (" + project.src + ")"; }

}  // namespace docroot
