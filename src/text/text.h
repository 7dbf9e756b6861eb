// Small text helpers shared by every part of the tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace docroot {

// Lines are stored the way the platform's own tools expect them.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

// Removes leading and trailing spaces (0x20 only; tabs and CRs stay).
std::string trim(std::string_view text);
std::string_view trimView(std::string_view text);

// True when `line` begins with `tag`, byte for byte.
bool startsWith(std::string_view line, std::string_view tag);

// Replaces every occurrence of `pattern`, scanning left to right and never
// searching inside text that was just inserted.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// Reads a signed 32-bit integer the way `stream >> int` does: leading white
// space skipped, optional sign, digits, rest ignored. Empty on failure.
std::optional<int> parseChoice(std::string_view line);

}  // namespace docroot
