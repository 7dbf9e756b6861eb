/*
 * Classifies characters by their Unicode general category and has libidn2 turn a label into its
 * ASCII form; the two functions share no state.
 */
#include <idn2.h>
#include <utf8proc.h>

#include <memory>

#include "os/host_name.h"

namespace docroot::os {

bool isNameCharacter(char32_t code) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(code))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
        // The number classes go beyond decimal digits: "Ⅷ" (NL) and "²" (NO) count as well.
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

std::optional<std::string> labelToAscii(std::string_view label) {
    // A string_view need not end in a null, which the library's C string input relies on.
    const std::string input(label);
    char* output = nullptr;
    // Non-transitional, as browsers take names now: "ß" stays a letter of its own.
    const int result = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    // The library allocates the output, so its own idn2_free must release it, on the early return
    // too.
    const std::unique_ptr<char, decltype(&idn2_free)> owned(output, &idn2_free);
    if (result != IDN2_OK || output == nullptr) {
        return std::nullopt;
    }
    return std::string(output);
}

}  // namespace docroot::os
