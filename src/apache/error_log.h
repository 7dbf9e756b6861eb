// The web server's error log: what it wrote while the tool restarted the
// service, for when the service does not come up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/file.h"

namespace docroot {

// How many of the log's last lines are shown.
inline constexpr std::size_t ERROR_LOG_LINES = 20;
// How much of the end of the log is read at most: enough for the lines of a
// failed start, without reading a log of years.
inline constexpr std::int64_t ERROR_LOG_WINDOW = 1024 * 1024;

// The log as it stood before the restart.
struct ErrorLogMark {
    std::int64_t size = 0;  // 0 where there was none, or it could not be read
    // Its last bytes then: a log that has been replaced (rotated, truncated
    // and written again) since, even to a greater size, no longer has them
    // at that place.
    std::string end;
};

ErrorLogMark markErrorLog(const std::string& path);

struct ErrorLogLines {
    // The last lines, at most the number asked for, of what was written
    // since the mark; all of the log where it was replaced since. Without
    // their line ends; each cut at MAX_OUTPUT_LINE bytes.
    std::vector<std::string> lines;
    os::FileError error;  // code 0 unless the log could not be read (a missing one too)
};

ErrorLogLines errorLogSince(const std::string& path, const ErrorLogMark& mark, std::size_t maxLines = ERROR_LOG_LINES);

}  // namespace docroot
