#include <windows.h>

#include <optional>
#include <string>

#include "os/host_name.h"
#include "os/wide_win32.h"

namespace docroot::os {

namespace {

int length(const std::wstring& text) { return static_cast<int>(text.size()); }

// The text in lower case, as no language in particular has it: IdnToAscii
// maps letters to lower case as it checks them, but not on every version
// of Windows.
std::wstring lowerCase(const std::wstring& text) {
    const int room = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), length(text), nullptr, 0,
                                     nullptr, nullptr, 0);
    if (room <= 0) {
        return text;
    }
    std::wstring lower(static_cast<std::size_t>(room), L'\0');
    const int got = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), length(text), lower.data(),
                                    room, nullptr, nullptr, 0);
    lower.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return got > 0 ? lower : text;
}

std::optional<std::wstring> asciiForm(const std::wstring& label) {
    const int room = ::IdnToAscii(0, label.data(), length(label), nullptr, 0);
    if (room <= 0) {
        return std::nullopt;
    }
    std::wstring ascii(static_cast<std::size_t>(room), L'\0');
    const int got = ::IdnToAscii(0, label.data(), length(label), ascii.data(), room);
    if (got <= 0) {
        return std::nullopt;
    }
    ascii.resize(static_cast<std::size_t>(got));
    return ascii;
}

}  // namespace

bool isNameCharacter(char32_t code) {
    if (code > 0xFFFF) {
        // The character classes are told for one UTF-16 unit. Beyond them
        // the planes of ideographs count, not the symbols and emoji of the
        // first, which IDNA takes on some versions of Windows (and Wine).
        return code >= 0x20000 && code <= 0x3FFFF;
    }
    const wchar_t unit = static_cast<wchar_t>(code);
    WORD kind = 0;
    WORD mark = 0;
    if (!::GetStringTypeW(CT_CTYPE1, &unit, 1, &kind) || !::GetStringTypeW(CT_CTYPE3, &unit, 1, &mark)) {
        return false;
    }
    return (kind & (C1_ALPHA | C1_DIGIT)) != 0 || (mark & (C3_NONSPACING | C3_DIACRITIC | C3_VOWELMARK)) != 0;
}

std::optional<std::string> labelToAscii(std::string_view label) {
    const std::optional<std::wstring> ascii = asciiForm(lowerCase(toUtf16(label)));
    if (!ascii) {
        return std::nullopt;
    }
    return toUtf8(*ascii);
}

}  // namespace docroot::os
