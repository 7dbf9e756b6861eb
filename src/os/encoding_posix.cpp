#include "os/encoding.h"

namespace docroot::os {

std::string legacyToUtf8(std::string_view text) { return std::string(text); }

}  // namespace docroot::os
