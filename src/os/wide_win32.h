// Between the tool's UTF-8 and the UTF-16 of Windows' wide functions, which
// take every character whatever the machine's code pages. For the
// *_win32.cpp files only.
#pragma once

#include <string>
#include <string_view>

#include "os/file.h"

namespace docroot::os {

// Ill-formed input comes out with U+FFFD in place of what cannot be read.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// `path` for the wide file functions: UTF-16 with backslashes; a long one is
// made absolute and given the prefix "\\?\", without which Windows refuses
// paths of 260 characters and more. ERROR_FILENAME_EXCED_RANGE when it is
// longer than any path Windows takes.
Result<std::wstring> widePath(const std::string& path);

}  // namespace docroot::os
