// Windows: its own commands take "/?", and so its users type it.
#include "os/help_switch.h"

namespace docroot::os {

const std::string_view NATIVE_HELP_SWITCH = "/?";

}  // namespace docroot::os
