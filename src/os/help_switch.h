// Asking for help in the system's own manner, besides --help and -h.
#pragma once

#include <string_view>

namespace docroot::os {

// The switch that asks for help where the system's commands take one of
// their own: "/?" on Windows. Empty elsewhere, where "/?" is a path like
// any other.
extern const std::string_view NATIVE_HELP_SWITCH;

}  // namespace docroot::os
