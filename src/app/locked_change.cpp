#include "app/locked_change.h"

#include "switching/history.h"

namespace docroot {

RestartOutcome restartAfter(Screen& screen, const Context& context, const RestartTarget& target, const Report& told,
                            bool recorded, RestartWay way) {
    show(screen, told);
    std::fflush(screen.out.output);
    if (recorded) {
        recordRestartBegun(context.data);
    }
    const RestartOutcome restart =
        restartService(context.manager, context.clock, target, way, context.stopAndStartApart);
    if (recorded) {
        recordRestartEnded(context.data, restart.way);
    }
    return restart;
}

}  // namespace docroot
