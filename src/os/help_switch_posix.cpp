// POSIX systems: --help and -h are the only ways to ask.
#include "os/help_switch.h"

namespace docroot::os {

const std::string_view NATIVE_HELP_SWITCH = {};

}  // namespace docroot::os
