// A change run under the writer lock (see app/writer_lock.h), its report
// shown once the lock is let go of; and the restart that follows a change.
#pragma once

#include <cstdio>
#include <utility>

#include "app/report.h"
#include "app/writer_lock.h"
#include "switching/restart.h"

namespace docroot {

// Runs `change` under the writer lock and returns the report it returns.
template <typename Change>
Report locked(Screen& screen, const Context& context, Change&& change) {
    // What the command line said before the wait goes out first.
    std::fflush(screen.out.output);
    Report report;
    if (!whileWriterLocked(screen.err, context, [&] { report = change(); })) {
        report = Report().add(Told::Locked);
    }
    return report;
}

// The same, then shows the report; the lock is let go of first, so that a
// message waiting for a key never keeps another instance waiting.
template <typename Change>
int lockedAndShown(Screen& screen, const Context& context, Change&& change) {
    return show(screen, locked(screen, context, std::forward<Change>(change)));
}

// Shows `told`, which ends with the line that the restart begins, then
// restarts the service `way`, under the lock the change holds. Where
// `recorded`, the restart's beginning and end go into the newest history
// entry, the change's, so that a restart cut short shows.
RestartOutcome restartAfter(Screen& screen, const Context& context, const RestartTarget& target, const Report& told,
                            bool recorded, RestartWay way = RestartWay::Graceful);

}  // namespace docroot
