// The program's start-up and its main menu loop.
#pragma once

#include "switching/service_manager.h"
#include "text/console.h"

namespace docroot {

inline constexpr const char* BANNER = "<< Tamberly :: Korvalin || https://tamberly-korvalin.example >>\n";

// Start-up, then the menu until Exit, end of input or a fatal error.
[[noreturn]] void runMainMenu(Console& console, ServiceManager& manager);

}  // namespace docroot
