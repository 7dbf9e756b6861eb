#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "os/text_case.h"

namespace docroot::os {

namespace {

// Unicode's full case folding (ß as ss, final sigma as sigma), in the
// composed form, without the characters that are invisible by default.
std::string folded(std::string_view text) {
    utf8proc_uint8_t* out = nullptr;
    const auto length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()), &out,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    // Only ill-formed input or a lack of memory fails: the text then stands
    // for itself.
    return length < 0 ? std::string(text) : std::string(reinterpret_cast<const char*>(out), length);
}

}  // namespace

bool sameTextIgnoringCase(std::string_view one, std::string_view other) { return folded(one) == folded(other); }

bool beginsIgnoringCase(std::string_view text, std::string_view beginning) {
    return folded(text).starts_with(folded(beginning));
}

}  // namespace docroot::os
