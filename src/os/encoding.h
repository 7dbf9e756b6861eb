// Text in the encodings the platform uses besides UTF-8, which the tool
// uses inside and in its own files.
#pragma once

#include <string>
#include <string_view>

namespace docroot::os {

// `text` from the machine's legacy 8-bit code page, in UTF-8: on Windows the
// ANSI code page of the system's locale (the one a program without UTF-8
// uses, such as the tool before it wrote UTF-8); elsewhere, where files hold
// bytes as they are, `text` unchanged.
std::string legacyToUtf8(std::string_view text);

}  // namespace docroot::os
