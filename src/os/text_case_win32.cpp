#include <windows.h>

#include <algorithm>
#include <string>

#include "os/text_case.h"
#include "os/wide_win32.h"

namespace docroot::os {

namespace {

// Windows has no case folding of its own; its comparison of text, with case
// ignored and in no language's particular rules, takes "straße" for
// "STRASSE" and final sigma for sigma as folding does, and leaves out the
// characters that sorting ignores.
constexpr DWORD IGNORING_CASE = NORM_IGNORECASE;

int length(const std::wstring& text) { return static_cast<int>(text.size()); }

// The composed form: a search for a beginning would otherwise stop inside a
// letter written as a base and an accent.
std::wstring composed(const std::wstring& text) {
    int room = ::NormalizeString(NormalizationC, text.data(), length(text), nullptr, 0);
    while (room > 0) {
        std::wstring out(static_cast<std::size_t>(room), L'\0');
        const int got = ::NormalizeString(NormalizationC, text.data(), length(text), out.data(), room);
        if (got > 0) {
            out.resize(static_cast<std::size_t>(got));
            return out;
        }
        // Too small a guess comes back with a better one, as a negative size.
        room = ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? std::max(-got, room * 2) : 0;
    }
    return text;
}

}  // namespace

bool sameTextIgnoringCase(std::string_view one, std::string_view other) {
    const std::wstring first = toUtf16(one);
    const std::wstring second = toUtf16(other);
    return ::CompareStringEx(LOCALE_NAME_INVARIANT, IGNORING_CASE, first.data(), length(first), second.data(),
                             length(second), nullptr, nullptr, 0) == CSTR_EQUAL;
}

bool beginsIgnoringCase(std::string_view text, std::string_view beginning) {
    if (beginning.empty()) {
        return true;
    }
    const std::wstring whole = composed(toUtf16(text));
    const std::wstring start = composed(toUtf16(beginning));
    return ::FindNLSStringEx(LOCALE_NAME_INVARIANT, FIND_STARTSWITH | IGNORING_CASE, whole.data(), length(whole),
                             start.data(), length(start), nullptr, nullptr, nullptr, 0) == 0;
}

}  // namespace docroot::os
