// Lines the tool keeps in a file of the user's (httpd.conf, the system's
// hosts file): appended after its last line in the file's own line ends,
// found again, replaced or taken out, every other byte as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docroot {

// The line end `text` uses: that of its first line, CR LF or LF; the
// platform's own where it has none.
std::string_view lineEndIn(std::string_view text);

// Where marked lines stand in a text: their bytes, each line's end
// included (but for a last line that has none).
struct MarkedLines {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Whether a line (without its end) is the one looked for.
using LineTest = std::function<bool(std::string_view line)>;

// The first run of at most `maxLines` lines that begins with a line `first`
// takes and ends with the first line after it that `last` takes.
std::optional<MarkedLines> findMarked(std::string_view text, const LineTest& first, const LineTest& last,
                                      std::size_t maxLines);

// `text` with `lines` in the place of `marked` where given, else after its
// last line: a text whose last line has no end gets one before them, and
// they then end without one, so that taking them out gives every byte back.
std::string withMarked(std::string_view text, const std::optional<MarkedLines>& marked,
                       const std::vector<std::string>& lines);

// `text` without `marked`; where they ended the text without a line end,
// the line end before them goes too (withMarked put it there).
std::string withoutMarked(std::string_view text, const MarkedLines& marked);

}  // namespace docroot
