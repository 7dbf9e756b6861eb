#include "app/actions.h"

#include <cstdio>

#include "app/outcome_reports.h"
#include "app/writer_lock.h"
#include "config_location/config_location.h"
#include "switching/restart.h"
#include "switching/switch.h"

namespace docroot {

namespace {

// Runs `change` under the writer lock and shows the report it returns; the
// lock is let go of first, so that a message waiting for a key never keeps
// another instance waiting.
template <typename Change>
int lockedAndShown(Screen& screen, const Context& context, Change&& change) {
    // What the command line said before the wait goes out first.
    std::fflush(screen.out.output);
    Report report;
    if (!whileWriterLocked(screen.err, context, [&] { report = change(); })) {
        report = Report().add(Told::Locked);
    }
    return show(screen, report);
}

}  // namespace

int addProjectShown(Screen& screen, const Context& context, const std::string& name, const std::string& src) {
    return lockedAndShown(screen, context, [&] {
        return reportOf(addProject(context.data, name, src), Told::ProjectAdded, Told::AddFailed);
    });
}

int deleteProjectShown(Screen& screen, const Context& context, const Project& project, Told done) {
    return lockedAndShown(screen, context, [&] {
        return reportOf(deleteProject(context.data, project), done, Told::DeleteFailed, projectNamed(project));
    });
}

int storeLocationShown(Screen& screen, const Context& context, const std::string& location) {
    return lockedAndShown(screen, context, [&] { return reportOf(storeLocation(context.data, location)); });
}

int switchProjectShown(Screen& screen, const Context& context, const std::string& httpdConfPath,
                       const Project& project) {
    return lockedAndShown(screen, context, [&] {
        ConfigSwitch change(context.data, httpdConfPath, project, context.server);
        SwitchOutcome outcome = change.prepare();
        if (outcome.result == SwitchResult::Done) {
            outcome = change.check();
        }
        if (outcome.result == SwitchResult::Done) {
            outcome = change.commit();
        }
        if (outcome.result != SwitchResult::Done) {
            return reportOf(outcome);
        }
        // The switch is told before the restart, which may take a while.
        show(screen, reportOf(outcome));
        std::fflush(screen.out.output);
        return reportOf(restartService(context.manager, context.clock));
    });
}

int restartServiceShown(Screen& screen, const Context& context) {
    return lockedAndShown(screen, context, [&] {
        show(screen, Report().add(Told::Restarting));
        std::fflush(screen.out.output);
        return reportOf(restartService(context.manager, context.clock));
    });
}

}  // namespace docroot
