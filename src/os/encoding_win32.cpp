#include <windows.h>

#include <algorithm>
#include <climits>

#include "os/encoding.h"
#include "os/wide_win32.h"

namespace docroot::os {

namespace {

// Windows' conversions count in int: longer text is converted in pieces cut
// between characters.
constexpr std::size_t MAX_PIECE = INT_MAX / 4;

// The ANSI code page of the system's locale. GetACP() no longer tells it:
// the manifest's UTF-8 makes that 65001. A locale without an ANSI code page
// of its own (Unicode-only ones) gets Western European's, which maps every
// byte to a character.
UINT legacyCodePage() {
    static const UINT codePage = [] {
        DWORD value = 0;
        const int got = ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                         reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(WCHAR));
        return got > 0 && value != CP_ACP && value != CP_UTF8 ? static_cast<UINT>(value) : 1252U;
    }();
    return codePage;
}

// At most MAX_PIECE bytes.
std::wstring fromCodePage(UINT codePage, std::string_view text) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

}  // namespace

std::wstring toUtf16(std::string_view utf8) {
    std::wstring utf16;
    while (!utf8.empty()) {
        std::size_t length = std::min(utf8.size(), MAX_PIECE);
        // A character's bytes stay together (it has four at most).
        for (int back = 0;
             back < 3 && length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80; ++back) {
            --length;
        }
        utf16 += fromCodePage(CP_UTF8, utf8.substr(0, length));
        utf8.remove_prefix(length);
    }
    return utf16;
}

std::string toUtf8(std::wstring_view utf16) {
    std::string utf8;
    while (!utf16.empty()) {
        std::size_t length = std::min(utf16.size(), MAX_PIECE);
        if (length < utf16.size() && IS_HIGH_SURROGATE(utf16[length - 1])) {
            --length;  // the pair stays together
        }
        const int size = static_cast<int>(length);
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
        const std::size_t at = utf8.size();
        utf8.resize(at + static_cast<std::size_t>(bytes));
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data() + at, bytes, nullptr, nullptr);
        utf16.remove_prefix(length);
    }
    return utf8;
}

std::string legacyToUtf8(std::string_view text) {
    // A legacy character may take two bytes, so a line is not cut: one of this
    // length was never written by a person.
    if (text.size() > MAX_PIECE) {
        return std::string(text);
    }
    return toUtf8(fromCodePage(legacyCodePage(), text));
}

}  // namespace docroot::os
