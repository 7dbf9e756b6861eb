// The program's start-up and its main menu loop.
#pragma once

#include "app/console.h"
#include "app/context.h"

namespace docroot {

// Start-up, then the menu until Exit, end of input or a fatal error.
[[noreturn]] void runMainMenu(Console& console, const Context& context);

}  // namespace docroot
