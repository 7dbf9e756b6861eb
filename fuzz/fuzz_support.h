// What the fuzz targets share: the line split the reader promises, a reader
// that gets its input in small pieces, and a folder of the process's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/line_reader.h"

namespace docroot::fuzz {

// Ends the run as a crash, naming the broken property, unless `holds`.
void check(bool holds, const char* property);

// The lines the reader promises for `text`: a UTF-8 byte order mark at the
// start skipped, split at every LF, a CR right before an LF dropped, a last
// line without LF kept as it is.
std::vector<std::string_view> expectedLines(std::string_view text);

// Inputs up to this size can be read by a PiecewiseReader.
inline constexpr std::size_t PIECEWISE_LIMIT = 64 * 1024;

// A reader over a socket that hands `text` over in pieces of 1 to 64 bytes
// (cut where a hash of the text says), so that lines and CR LF pairs straddle
// the reader's buffer fills as they do in large files. At most
// PIECEWISE_LIMIT bytes.
struct PiecewiseReader {
    explicit PiecewiseReader(std::string_view text);

    LineReader reader;
};

// A temporary folder for this process alone, removed when it exits.
const std::string& privateDir();

}  // namespace docroot::fuzz
