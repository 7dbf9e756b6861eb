#include "app/hosts_actions.h"

#include <algorithm>

#include "app/json_output.h"
#include "app/locked_change.h"
#include "app/messages.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "os/hosts_file.h"
#include "os/process.h"
#include "switching/project_hosts.h"
#include "switching/restart.h"
#include "text/paths.h"
#include "text/unified_diff.h"

namespace docroot {

namespace {

// A project's line: its name, a tab, its host name, and where it is served
// a tab and its URLs.
std::string hostLine(const ProjectHost& host) {
    std::string line = host.name + "\t" + host.host;
    for (std::size_t i = 0; i < host.urls.size(); ++i) {
        line.append(i == 0 ? "\t" : " ").append(host.urls[i]);
    }
    return line + "\n";
}

Report hostLines(const ProjectHostsState& hosts) {
    Report report;
    for (const auto& host : hosts.hosts) {
        report.add(Told::Result, hostLine(host));
    }
    if (!hosts.hostsFile.empty()) {
        report.add(Told::HostsFileNames, shownPath(hosts.hostsFile));
    }
    return report;
}

// What keeps a change of the hosts from being made, as the user is told it.
Report failureReport(const HostsOutcome& outcome) {
    if (outcome.taken) {
        const auto& [host, site] = *outcome.taken;
        ReportEntry entry;
        entry.told = Told::HostNameTaken;
        entry.subject = host;
        entry.more = {site.site.empty() ? site.name : site.site,
                      site.file.empty() ? std::string(messages::MAIN_SERVER)
                                        : shownPath(site.file) + ":" + std::to_string(site.line)};
        return Report().add(std::move(entry));
    }
    if (outcome.noPlace) {
        return Report().add(Told::NoLocalhostPlace);
    }
    const SwitchOutcome& change = outcome.change;
    if (outcome.asItIs && change.result == SwitchResult::Refused) {
        ReportEntry entry;
        entry.told = Told::RefusedAsItIs;
        entry.lines = change.serverLines;
        return Report().add(std::move(entry));
    }
    if (os::isHeldByAnotherProgram(change.error.code) && sameFileAnyway(change.error.path, os::systemHostsFile())) {
        ReportEntry entry;
        entry.told = Told::HostsFileHeld;
        entry.error = change.error;
        return Report().add(std::move(entry));
    }
    return reportOf(change);
}

// The steps of a change of the hosts up to the commit; the failure told,
// where one step failed.
std::optional<Report> preparedAndChecked(HostsChange& change, const HostsRequest& request, AtomicFile* also) {
    HostsOutcome outcome = change.prepare(request);
    if (outcome.done() && also != nullptr) {
        change.commitAlso(*also);
    }
    if (outcome.done()) {
        outcome = change.check();
    }
    if (!outcome.done()) {
        return failureReport(outcome);
    }
    return std::nullopt;
}

// An add or a delete of `project` while hosts are on: `projects` is the
// list it leaves, `projectFile` its new content; `done` tells it, and for
// an add, the project's URL.
Report changedInStep(Screen& screen, const Context& context, const std::string& httpdConfPath,
                     const ProjectList& projects, AtomicFile& projectFile, Report done, const Project& project,
                     bool added) {
    HostsChange change(context.data, httpdConfPath, context.server);
    if (auto failed = preparedAndChecked(change, {HostsTarget::InStep, false, projects}, &projectFile)) {
        return *failed;
    }
    // Kept only until done: the undo takes back the last switch, not this.
    const HistoryLabel label{HistoryKind::Hosts, project.name, project.name};
    if (HostsOutcome committed = change.commit(label, false); !committed.done()) {
        return failureReport(committed);
    }
    if (added) {
        const StackState after = stateAfterChange(context.data, httpdConfPath, change.installedAccount());
        for (const auto& host : projectHostsOf(after).hosts) {
            if (host.name == project.name && samePath(host.path, project.src) && !host.urls.empty()) {
                done.add(Told::ProjectServedAt, host.urls.front());
                break;
            }
        }
    }
    if (!change.changes()) {
        return done;
    }
    const FoundService service = findService(context.manager, context.server, httpdConfPath);
    return reportOf(
        restartAfter(screen, context, restartTargetOf(service, httpdConfPath), done.add(Told::Restarting), false));
}

// The stored httpd.conf where hosts are on for it; nothing where they are
// off or no location is stored. A failure to tell is the report.
std::optional<std::string> hostsOnIn(const Context& context, Report& failure) {
    const StoredLocation location = loadLocation(context.data);
    if (!location.read || location.path.empty()) {
        return std::nullopt;
    }
    const os::Result<bool> on = hostsAreOn(location.path);
    if (!on.ok()) {
        failure = fileErrorReport(Told::ReadConfigFailed, {location.path, on.error});
    }
    return on.value ? std::optional<std::string>(location.path) : std::nullopt;
}

}  // namespace

int hostsShown(Screen& screen, const StackState& state, bool json) {
    const ProjectHostsState hosts = projectHostsOf(state);
    if (json) {
        return show(screen, Report().add(Told::Result, projectHostsJson(hosts)));
    }
    Report report;
    report.add(Told::Result, std::string(hosts.on ? messages::HOSTS_STATUS_ON : messages::HOSTS_STATUS_OFF));
    return show(screen, report.append(hostLines(hosts)));
}

int hostsChangeShown(Screen& screen, const Context& context, const std::string& httpdConfPath,
                     const FoundService& service, bool on, bool hostsFile) {
    return lockedAndShown(screen, context, [&] {
        const LoadedProjects loaded = loadProjects(context.data);
        if (!loaded.read) {
            return fileErrorReport(Told::LoadProjectsFailed, loaded.error);
        }
        HostsChange change(context.data, httpdConfPath, context.server);
        const HostsRequest request{on ? HostsTarget::On : HostsTarget::Off, hostsFile, loaded.projects};
        if (auto failed = preparedAndChecked(change, request, nullptr)) {
            return *failed;
        }
        if (!change.changes()) {
            Report same = Report().add(on ? Told::HostsAlreadyOn : Told::HostsAlreadyOff);
            if (on) {
                same.append(hostLines(
                    projectHostsOf(stateAfterChange(context.data, httpdConfPath, change.installedAccount()))));
            }
            return same;
        }
        const HistoryLabel label{HistoryKind::Hosts, std::string(change.wasOn() ? HOSTS_ON : HOSTS_OFF),
                                 std::string(on ? HOSTS_ON : HOSTS_OFF)};
        if (HostsOutcome committed = change.commit(label, true); !committed.done()) {
            return failureReport(committed);
        }
        Report told = Report().add(on ? Told::HostsOn : Told::HostsOff);
        if (on) {
            told.append(
                hostLines(projectHostsOf(stateAfterChange(context.data, httpdConfPath, change.installedAccount()))));
        }
        return reportOf(
            restartAfter(screen, context, restartTargetOf(service, httpdConfPath), told.add(Told::Restarting), true));
    });
}

int hostsDryRunShown(Screen& screen, const Context& context, const std::string& httpdConfPath, bool on,
                     bool hostsFile) {
    const LoadedProjects loaded = loadProjects(context.data);
    if (!loaded.read) {
        return show(screen, fileErrorReport(Told::LoadProjectsFailed, loaded.error));
    }
    const DataFolder own = context.data.withTemporaryTag("dry-run-" + std::to_string(os::currentProcessId()));
    HostsChange change(own, httpdConfPath, context.server);
    HostsOutcome outcome = change.prepare({on ? HostsTarget::On : HostsTarget::Off, hostsFile, loaded.projects});
    if (!outcome.done()) {
        return show(screen, failureReport(outcome));
    }
    Report report;
    for (const auto& file : change.preparedFiles()) {
        // A file made or removed is diffed with nothing.
        OpenedReader before = openLineReader(file.target);
        OpenedReader after =
            file.temporary.empty() ? OpenedReader{true, readerFromText({}), {}} : openLineReader(file.temporary);
        if (!before.opened && os::isNotFound(before.error.code)) {
            before = OpenedReader{true, readerFromText({}), {}};
        }
        if (!before.opened || !after.opened) {
            const os::ErrorCode code = before.opened ? after.error.code : before.error.code;
            return show(screen, fileErrorReport(Told::ReadConfigFailed, {file.target, code}));
        }
        std::string diff;
        const std::string shown = shownPath(file.target);
        unifiedDiff(before.reader, after.reader, shown, shown, [&diff](std::string_view piece) { diff.append(piece); });
        report.add(Told::Result, std::move(diff));
    }
    outcome = change.check();
    if (!outcome.done()) {
        return show(screen, report.append(failureReport(outcome)));
    }
    if (!change.changes()) {
        report.add(Told::DryRunNoChange);
    }
    return show(screen, report.add(change.checkedByServer() ? Told::DryRunAccepted : Told::DryRunUnchecked));
}

std::optional<Report> addedWithHosts(Screen& screen, const Context& context, const std::string& name,
                                     const std::string& src) {
    Report failure;
    const std::optional<std::string> httpdConfPath = hostsOnIn(context, failure);
    if (!httpdConfPath) {
        return failure.entries.empty() ? std::nullopt : std::optional<Report>(failure);
    }
    AtomicFile projectFile(context.data.projectFile(), context.data.projectTemporary());
    if (const ProjectFileOutcome written = writeWithProjectAdded(context.data, name, src, projectFile); !written.done) {
        return fileErrorReport(Told::AddFailed, written.error);
    }
    LoadedProjects loaded = loadProjects(context.data);
    if (!loaded.read) {
        return fileErrorReport(Told::AddFailed, loaded.error);
    }
    const Project added{name, src, std::string(PROJECT_NAME_TAG) + name};
    loaded.projects.push_back(added);
    return changedInStep(screen, context, *httpdConfPath, loaded.projects, projectFile,
                         Report().add(Told::ProjectAdded), added, true);
}

std::optional<Report> deletedWithHosts(Screen& screen, const Context& context, const Project& project, Told done) {
    Report failure;
    const std::optional<std::string> httpdConfPath = hostsOnIn(context, failure);
    if (!httpdConfPath) {
        return failure.entries.empty() ? std::nullopt : std::optional<Report>(failure);
    }
    AtomicFile projectFile(context.data.projectFile(), context.data.projectTemporary());
    if (const ProjectFileOutcome written = writeWithoutProject(context.data, project, projectFile); !written.done) {
        return fileErrorReport(Told::DeleteFailed, written.error);
    }
    LoadedProjects loaded = loadProjects(context.data);
    if (!loaded.read) {
        return fileErrorReport(Told::DeleteFailed, loaded.error);
    }
    std::erase_if(loaded.projects, [&project](const Project& one) { return one.nameLine == project.nameLine; });
    return changedInStep(screen, context, *httpdConfPath, loaded.projects, projectFile,
                         Report().add(done, projectNamed(project)), project, false);
}

Report hostsUndone(Screen& screen, const Context& context, const std::string& httpdConfPath,
                   const FoundService& service, const HistoryEntry& undone) {
    const bool on = undone.label.from == HOSTS_ON;
    const std::string hostsFile = os::systemHostsFile();
    const bool named = std::any_of(undone.files.begin(), undone.files.end(),
                                   [&hostsFile](const HistoryFile& file) { return samePath(file.target, hostsFile); });
    const LoadedProjects loaded = loadProjects(context.data);
    if (!loaded.read) {
        return fileErrorReport(Told::LoadProjectsFailed, loaded.error);
    }
    HostsChange change(context.data, httpdConfPath, context.server);
    if (auto failed = preparedAndChecked(
            change, {on ? HostsTarget::On : HostsTarget::Off, on && named, loaded.projects}, nullptr)) {
        return *failed;
    }
    Report told = Report().add(Told::HostsUndone, undone.label.to);
    if (!change.changes()) {
        return told.add(on ? Told::HostsAlreadyOn : Told::HostsAlreadyOff);
    }
    // Kept as a change of the hosts: the next undo turns them back again.
    const HistoryLabel label{HistoryKind::Hosts, undone.label.to, undone.label.from};
    const HostsOutcome committed = change.commit(label, true);
    if (!committed.done()) {
        return failureReport(committed);
    }
    const StackState after = stateAfterChange(context.data, httpdConfPath, change.installedAccount());
    told.add(on ? Told::HostsOn : Told::HostsOff);
    if (on) {
        told.append(hostLines(projectHostsOf(after)));
    }
    const RestartOutcome restart =
        restartAfter(screen, context, restartTargetOf(service, httpdConfPath), told.add(Told::Restarting), true);
    Report report = reportOf(restart);
    if (screen.documents) {
        // Which project the server serves does not change.
        const std::optional<ServedRoot>& root = after.served.mainRoot;
        const std::string live = root ? root->project.value_or(root->path) : std::string();
        report.add(Told::Document, changeJson({HistoryKind::Undo, live, after, committed.change.replaced}, restart));
    }
    return report;
}

}  // namespace docroot
