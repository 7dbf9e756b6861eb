// Small text helpers shared by every part of the tool.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"

namespace docroot {

// Lines are stored the way the platform's own tools expect them.
using os::LINE_END;

// Where a transform puts its output, piece by piece.
using TextSink = std::function<void(std::string_view)>;

// Removes leading and trailing spaces (0x20 only; tabs and CRs stay).
std::string trim(std::string_view text);
std::string_view trimView(std::string_view text);

// A path as typed or pasted: spaces and tabs around it trimmed, then one pair
// of double quotes around it removed (Explorer's "Copy as path", and a file
// dropped onto a console, put them there).
std::string_view typedPath(std::string_view typed);

// True when `text` holds nothing but spaces and tabs, or nothing at all.
bool isBlank(std::string_view text);

// Where the first control character of `text` begins (U+0000 to U+001F,
// U+007F to U+009F: a tab, a line break, an escape), or npos.
std::size_t controlCharacterAt(std::string_view text);

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// truncated, overlong or surrogate sequences, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// A line of a data file in UTF-8: `line` itself when it is UTF-8 already, else
// its text in the machine's legacy code page (from before the tool used UTF-8)
// converted into `room`.
std::string_view lineInUtf8(std::string_view line, std::string& room);

// True when `line` begins with `tag`, byte for byte.
bool startsWith(std::string_view line, std::string_view tag);

// ASCII letters in lower case; every other byte as it is.
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The same, with ASCII letters compared without case: Apache's words
// (directives, host names), which Apache compares so.
bool startsWithNoCase(std::string_view line, std::string_view tag);
bool equalsNoCase(std::string_view one, std::string_view other);

// True when two names (of projects) are the same apart from letter case, as
// people mean it: "Тест" is "тест", "STRASSE" is "straße" (see
// os/text_case.h). Text that is not UTF-8 compares as above.
bool sameName(std::string_view one, std::string_view other);
// True when `name` begins with `beginning`, compared the same way.
bool nameBeginsWith(std::string_view name, std::string_view beginning);

// Replaces every occurrence of `pattern`, scanning left to right and never
// searching inside text that was just inserted.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// Reads a signed 32-bit integer the way `stream >> int` does: leading white
// space skipped, optional sign, digits, rest ignored. Empty on failure.
std::optional<int> parseChoice(std::string_view line);

// The first `maxLines` lines of a program's output: LF or CR LF ends a line,
// and a last line without an end counts too. Each line is cut at
// MAX_OUTPUT_LINE bytes.
inline constexpr std::size_t MAX_OUTPUT_LINE = 4096;
std::vector<std::string> firstLines(std::string_view output, std::size_t maxLines);

}  // namespace docroot
