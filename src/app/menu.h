// The program's start-up and its main menu loop.
#pragma once

#include "app/console.h"
#include "os/service_manager.h"
#include "switching/restart.h"

namespace docroot {

// Start-up, then the menu until Exit, end of input or a fatal error.
[[noreturn]] void runMainMenu(Console& console, os::ServiceManager& manager, const RetryClock& clock);

}  // namespace docroot
