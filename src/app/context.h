// What every dialogue and command works with: where the tool's data lives,
// the service manager, the server's program and the clock of every wait.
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
};

}  // namespace docroot
