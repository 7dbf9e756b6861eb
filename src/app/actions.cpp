#include "app/actions.h"

#include <algorithm>
#include <utility>

#include "app/hosts_actions.h"
#include "app/json_output.h"
#include "app/locked_change.h"
#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "os/process.h"
#include "projects/project_lookup.h"
#include "switching/history.h"
#include "switching/project_hosts.h"
#include "switching/restart.h"
#include "switching/stack_state.h"
#include "switching/switch.h"
#include "text/paths.h"
#include "text/unified_diff.h"

namespace docroot {

namespace {

// The project a folder is, by name, or else the folder itself.
std::string projectOrFolder(const Context& context, const std::string& folder) {
    const LoadedProjects loaded = loadProjects(context.data);
    const Project* project = loaded.read ? findByFolder(loaded.projects, folder) : nullptr;
    return project != nullptr ? project->name : folder;
}

// The steps of a change of the configuration, then the restart: the change
// is told, from what the server serves after it, before the restart, which
// may take a while.
template <typename Label>
Report changeAndRestart(Screen& screen, const Context& context, ConfigSwitch& change, const std::string& httpdConfPath,
                        const RestartTarget& target, Label&& label) {
    SwitchOutcome outcome = change.prepare();
    if (outcome.result == SwitchResult::Done) {
        outcome = keepHostsInStep(change, context.data, httpdConfPath);
    }
    if (outcome.result == SwitchResult::Done) {
        outcome = change.check();
    }
    HistoryLabel labelled;
    if (outcome.result == SwitchResult::Done) {
        labelled = label();
        outcome = change.commit(labelled);
    }
    if (outcome.result != SwitchResult::Done) {
        return reportOf(outcome);
    }
    // A switch tells it from its own reading; an undo reads what it put back.
    const ConfigSwitch::ReadingBefore* before = change.readingBefore();
    const ChangeDone done{labelled.kind, labelled.from,
                          before != nullptr ? stateAfterSwitch(context.data, httpdConfPath, *before)
                                            : stateAfterChange(context.data, httpdConfPath, change.installedAccount()),
                          outcome.replaced};
    const RestartOutcome restart = restartAfter(screen, context, target, changeReport(done), true);
    Report report = reportOf(restart);
    if (screen.documents) {
        report.add(Told::Document, changeJson(done, restart));
    }
    return report;
}

// The server's check of the configuration `httpdConfPath` as it is, before
// a restart: a refusal, a check past its limit or a program that cannot be
// run is told, and nothing where the server accepts it or its program is
// not there.
Report checkBeforeRestart(const Context& context, const std::string& httpdConfPath) {
    if (httpdConfPath.empty()) {
        return {};
    }
    const ServerVerdict verdict = checkAsItIs(context.server, httpdConfPath);
    if (!verdict.cannotRun.path.empty()) {
        return serverCannotRunReport(Told::RestartCannotCheck, verdict.cannotRun);
    }
    return verdictReport(verdict, Told::RestartRefused, Told::RestartTimedOut);
}

}  // namespace

Report addProjectLocked(Screen& screen, const Context& context, const std::string& name, const std::string& src) {
    return locked(screen, context, [&] {
        if (std::optional<Report> withHosts = addedWithHosts(screen, context, name, src)) {
            return *withHosts;
        }
        return reportOf(addProject(context.data, name, src), Told::ProjectAdded, Told::AddFailed);
    });
}

int addProjectShown(Screen& screen, const Context& context, const std::string& name, const std::string& src) {
    return show(screen, addProjectLocked(screen, context, name, src));
}

Report deleteProjectLocked(Screen& screen, const Context& context, const Project& project, Told done) {
    return locked(screen, context, [&] {
        // Another window may have deleted or changed the entry since it was
        // read; deleting by its name line would then remove entries that
        // were never chosen.
        const LoadedProjects loaded = loadProjects(context.data);
        if (!loaded.read) {
            return fileErrorReport(Told::DeleteFailed, loaded.error);
        }
        if (findEntry(loaded.projects, project) == nullptr) {
            return Report().add(Told::ProjectGone);
        }
        if (std::optional<Report> withHosts = deletedWithHosts(screen, context, project, done)) {
            return *withHosts;
        }
        return reportOf(deleteProject(context.data, project), done, Told::DeleteFailed, projectNamed(project));
    });
}

int deleteProjectShown(Screen& screen, const Context& context, const Project& project, Told done) {
    return show(screen, deleteProjectLocked(screen, context, project, done));
}

Report storeLocationLocked(Screen& screen, const Context& context, const std::string& location, LocationFile missing) {
    return locked(screen, context, [&] { return reportOf(storeLocation(context.data, location, missing)); });
}

int storeLocationShown(Screen& screen, const Context& context, const std::string& location, LocationFile missing) {
    return show(screen, storeLocationLocked(screen, context, location, missing));
}

int storeFoundLocationShown(Screen& screen, const Context& context, const FoundService& service) {
    return lockedAndShown(screen, context, [&] {
        return foundConfReport(service, storeLocation(context.data, service.server.configFile));
    });
}

int switchProjectShown(Screen& screen, const Context& context, const std::string& httpdConfPath, const Project& project,
                       const FoundService& service) {
    return lockedAndShown(screen, context, [&] {
        // The list may have changed since the project was chosen from it.
        if (const LoadedProjects loaded = loadProjects(context.data);
            loaded.read && findEntry(loaded.projects, project) == nullptr) {
            return Report().add(Told::ProjectGone);
        }
        ConfigSwitch change(context.data, httpdConfPath, project, context.server);
        return changeAndRestart(screen, context, change, httpdConfPath, restartTargetOf(service, httpdConfPath), [&] {
            return HistoryLabel{HistoryKind::Switch, projectOrFolder(context, change.oldMainRoot()), project.name};
        });
    });
}

int undoShown(Screen& screen, const Context& context, const std::string& httpdConfPath, const FoundService& service) {
    return lockedAndShown(screen, context, [&] {
        const std::vector<HistoryEntry> history = loadHistory(context.data);
        const HistoryEntry* last = lastDone(history);
        if (last == nullptr) {
            return Report().add(Told::NothingToUndo);
        }
        if (last->label.kind == HistoryKind::Hosts) {
            return hostsUndone(screen, context, httpdConfPath, service, *last);
        }
        if (const EditedSince edited = changedSince(*last); !edited.file.empty()) {
            ReportEntry entry;
            entry.told = Told::ChangedSince;
            entry.subject = edited.file;
            entry.error = edited.error;
            return Report().add(std::move(entry));
        }
        ConfigSwitch change(context.data, httpdConfPath, *last, context.server);
        return changeAndRestart(screen, context, change, httpdConfPath, restartTargetOf(service, httpdConfPath), [&] {
            return HistoryLabel{HistoryKind::Undo, last->label.to, last->label.from};
        });
    });
}

void repairShown(Screen& screen, const Context& context) {
    // Looked for without the lock, which another instance starting at the
    // same moment would otherwise find taken.
    const std::vector<HistoryEntry> history = loadHistory(context.data);
    if (std::none_of(history.begin(), history.end(),
                     [](const HistoryEntry& entry) { return entry.state == HistoryState::Pending; })) {
        return;
    }
    // An instance that holds the lock may be in the middle of its change.
    os::FolderLock lock = lockOf(context.data);
    if (lock.tryLock() != os::LockResult::Taken) {
        return;
    }
    os::holdInterrupts();
    const RepairOutcome repair = repairInterrupted(context.data);
    lock.unlock();
    show(screen, reportOf(repair));
    endIfInterrupted(screen);
}

int dryRunShown(Screen& screen, const Context& context, const std::string& httpdConfPath, const Project& project) {
    const DataFolder own = context.data.withTemporaryTag("dry-run-" + std::to_string(os::currentProcessId()));
    ConfigSwitch change(own, httpdConfPath, project, context.server);
    SwitchOutcome outcome = change.prepare();
    if (outcome.result == SwitchResult::Done) {
        outcome = keepHostsInStep(change, own, httpdConfPath);
    }
    // Every file is read and rewritten before anything is shown: a file that
    // cannot be read or written, or a host that cannot follow, gives its
    // error, and no diff.
    if (outcome.result == SwitchResult::ReadFailed || outcome.result == SwitchResult::WriteFailed ||
        outcome.result == SwitchResult::MacroCannotFollow) {
        return show(screen, reportOf(outcome));
    }
    Report report;
    bool changes = false;
    for (const auto& file : change.preparedFiles()) {
        OpenedReader before = openLineReader(file.target);
        OpenedReader after = before.opened ? openLineReader(file.temporary) : OpenedReader{};
        if (!before.opened || !after.opened) {
            const os::ErrorCode code = before.opened ? after.error.code : before.error.code;
            return show(screen, fileErrorReport(Told::ReadConfigFailed, {file.target, code}));
        }
        std::string diff;
        const std::string shown = shownPath(file.target);
        unifiedDiff(before.reader, after.reader, shown, shown, [&diff](std::string_view piece) { diff.append(piece); });
        changes = changes || !diff.empty();
        report.add(Told::Result, std::move(diff));
    }
    if (outcome.result == SwitchResult::Done) {
        outcome = change.check();
    }
    if (outcome.result != SwitchResult::Done) {
        return show(screen, report.append(reportOf(outcome)));
    }
    if (!changes) {
        report.add(Told::DryRunNoChange);
    }
    report.append(otherSitesReport(change.otherSites()));
    return show(screen, report.add(change.checkedByServer() ? Told::DryRunAccepted : Told::DryRunUnchecked));
}

int restartServiceShown(Screen& screen, const Context& context, const FoundService& service,
                        const std::string& httpdConfPath, RestartWay way) {
    return lockedAndShown(screen, context, [&] {
        // The server reads the configuration as it is once it starts: one it
        // refuses would leave it down.
        const RestartTarget target = restartTargetOf(service, httpdConfPath);
        if (Report refused = checkBeforeRestart(context, target.httpdConfPath); !refused.entries.empty()) {
            return refused;
        }
        return reportOf(restartAfter(screen, context, target, Report().add(Told::Restarting), false, way));
    });
}

}  // namespace docroot
