#include "apache/error_log.h"

#include <algorithm>
#include <limits>

#include "text/text.h"

namespace docroot {

namespace {

// How many bytes before the mark are kept to recognise the same log.
constexpr std::int64_t MARK_BYTES = 256;

// Reads `size` bytes of `fd` from `offset` on; false on a failure.
bool readRange(int fd, std::int64_t offset, std::int64_t size, std::string& bytes) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (!os::seekTo(fd, offset)) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long got = os::readSome(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;  // it shrank meanwhile
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// What was written to the open log since the mark (all of it where it was
// replaced since), or of that the end that the window holds, from the start
// of a line. False when it cannot be read.
bool readNewPart(int fd, const ErrorLogMark& mark, std::string& bytes) {
    const std::int64_t size = os::openFileSize(fd);
    if (size < 0) {
        return false;
    }
    const std::int64_t markEnd = mark.size - static_cast<std::int64_t>(mark.end.size());
    const bool grown =
        mark.size > 0 && size >= mark.size && readRange(fd, markEnd, mark.size - markEnd, bytes) && bytes == mark.end;
    const std::int64_t start = grown ? mark.size : 0;
    const std::int64_t from = std::max(start, size - ERROR_LOG_WINDOW);
    if (!readRange(fd, from, size - from, bytes)) {
        bytes.clear();
        return false;
    }
    if (from > start) {
        const auto lineEnd = bytes.find('\n');
        bytes.erase(0, lineEnd == std::string::npos ? bytes.size() : lineEnd + 1);
    }
    return true;
}

}  // namespace

ErrorLogMark markErrorLog(const std::string& path) {
    ErrorLogMark mark;
    const int fd = os::openForReading(path);
    if (fd < 0) {
        return mark;
    }
    const std::int64_t size = os::openFileSize(fd);
    const std::int64_t from = std::max<std::int64_t>(0, size - MARK_BYTES);
    if (size > 0 && readRange(fd, from, size - from, mark.end)) {
        mark.size = from + static_cast<std::int64_t>(mark.end.size());
    } else {
        mark.end.clear();
    }
    os::closeFile(fd);
    return mark;
}

ErrorLogLines errorLogSince(const std::string& path, const ErrorLogMark& mark, std::size_t maxLines) {
    ErrorLogLines result;
    const int fd = os::openForReading(path);
    std::string bytes;
    if (fd < 0 || !readNewPart(fd, mark, bytes)) {
        result.error = os::FileError{path, os::lastError()};
    }
    if (fd >= 0) {
        os::closeFile(fd);
    }
    result.lines = firstLines(bytes, std::numeric_limits<std::size_t>::max());
    if (result.lines.size() > maxLines) {
        result.lines.erase(result.lines.begin(), result.lines.end() - static_cast<std::ptrdiff_t>(maxLines));
    }
    return result;
}

}  // namespace docroot
