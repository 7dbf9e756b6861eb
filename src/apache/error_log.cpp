#include "apache/error_log.h"

#include <algorithm>
#include <limits>

#include "text/text.h"

namespace docroot {

namespace {

// How many bytes before the mark are kept to recognise the same log.
constexpr std::int64_t MARK_BYTES = 256;

// Reads `size` bytes of `fd` from `offset` on.
os::Result<> readRange(int fd, std::int64_t offset, std::int64_t size, std::string& bytes) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (const os::Result<> sought = os::seekTo(fd, offset); !sought.ok()) {
        return sought;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const os::Result<std::size_t> got = os::readSome(fd, bytes.data() + done, bytes.size() - done);
        if (!got.ok()) {
            return {got.error};
        }
        if (got.value == 0) {
            break;  // it shrank meanwhile
        }
        done += got.value;
    }
    bytes.resize(done);
    return {};
}

// What was written to the open log since the mark (all of it where it was
// replaced since), or of that the end that the window holds, from the start
// of a line.
os::Result<> readNewPart(int fd, const ErrorLogMark& mark, std::string& bytes) {
    const os::Result<std::int64_t> measured = os::openFileSize(fd);
    if (!measured.ok()) {
        return {measured.error};
    }
    const std::int64_t size = measured.value;
    const std::int64_t markEnd = mark.size - static_cast<std::int64_t>(mark.end.size());
    const bool grown = mark.size > 0 && size >= mark.size && readRange(fd, markEnd, mark.size - markEnd, bytes).ok() &&
                       bytes == mark.end;
    const std::int64_t start = grown ? mark.size : 0;
    const std::int64_t from = std::max(start, size - ERROR_LOG_WINDOW);
    if (const os::Result<> read = readRange(fd, from, size - from, bytes); !read.ok()) {
        bytes.clear();
        return read;
    }
    if (from > start) {
        const auto lineEnd = bytes.find('\n');
        bytes.erase(0, lineEnd == std::string::npos ? bytes.size() : lineEnd + 1);
    }
    return {};
}

}  // namespace

ErrorLogMark markErrorLog(const std::string& path) {
    ErrorLogMark mark;
    const os::Result<int> fd = os::openForReading(path);
    if (!fd.ok()) {
        return mark;
    }
    const os::Result<std::int64_t> size = os::openFileSize(fd.value);
    const std::int64_t from = std::max<std::int64_t>(0, size.value - MARK_BYTES);
    if (size.ok() && size.value > 0 && readRange(fd.value, from, size.value - from, mark.end).ok()) {
        mark.size = from + static_cast<std::int64_t>(mark.end.size());
    } else {
        mark.end.clear();
    }
    os::closeFile(fd.value);
    return mark;
}

ErrorLogLines errorLogSince(const std::string& path, const ErrorLogMark& mark, std::size_t maxLines) {
    ErrorLogLines result;
    std::string bytes;
    const os::Result<int> fd = os::openForReading(path);
    if (!fd.ok()) {
        result.error = os::FileError{path, fd.error};
    } else {
        if (const os::Result<> read = readNewPart(fd.value, mark, bytes); !read.ok()) {
            result.error = os::FileError{path, read.error};
        }
        os::closeFile(fd.value);
    }
    result.lines = firstLines(bytes, std::numeric_limits<std::size_t>::max());
    if (result.lines.size() > maxLines) {
        result.lines.erase(result.lines.begin(), result.lines.end() - static_cast<std::ptrdiff_t>(maxLines));
    }
    return result;
}

}  // namespace docroot
