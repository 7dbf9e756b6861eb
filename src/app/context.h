// What every dialogue and command works with: where the tool's data lives,
// the service manager, the server's program, the clock of every wait and
// where a restart's stop and start run.
#pragma once

#include "apache/server_program.h"
#include "files/data_folder.h"
#include "os/service_manager.h"
#include "switching/restart.h"

namespace docroot {

struct Context {
    DataFolder data;
    os::ServiceManager& manager;
    ServerProgram& server;
    RetryClock clock;
    // Where the stop-and-start way's stop and start run apart from the
    // console; empty: in the tool itself.
    StopAndStartApart stopAndStartApart;
};

}  // namespace docroot
