#include "text/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/text.h"

namespace docroot {

namespace {
constexpr std::size_t SMALLEST_CHUNK = 4096;
constexpr std::string_view UTF16_MARKS[] = {"\xFF\xFE", "\xFE\xFF"};
}  // namespace

bool LineReader::refill() {
    if (fd_ < 0 || failed_) {
        return false;
    }
    buffer_.resize(chunkSize_);
    const os::Result<std::size_t> got = os::readSome(fd_, buffer_.data(), buffer_.size());
    failed_ = !got.ok();
    error_ = got.error;
    begin_ = 0;
    end_ = got.value;
    return got.value > 0;
}

bool LineReader::readMore() {
    if (fd_ < 0 || failed_) {
        return false;
    }
    buffer_.resize(std::max(buffer_.size(), chunkSize_));
    const os::Result<std::size_t> got = os::readSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
    failed_ = !got.ok();
    error_ = got.error;
    end_ += got.value;
    return got.value > 0;
}

void LineReader::start() {
    started_ = true;
    // A console or a pipe may deliver the start in pieces; more is read only
    // while what came may still become a mark, so that a short typed line
    // does not wait for the next.
    for (;;) {
        const std::string_view ahead(buffer_.data() + begin_, end_ - begin_);
        nulAtStart_ = ahead.find('\0') != std::string_view::npos;
        if (ahead.starts_with(UTF8_BYTE_ORDER_MARK)) {
            begin_ += UTF8_BYTE_ORDER_MARK.size();
            mark_ = ByteOrderMark::Utf8;
            return;
        }
        bool maybeMark = UTF8_BYTE_ORDER_MARK.starts_with(ahead);
        for (const auto mark : UTF16_MARKS) {
            if (ahead.starts_with(mark)) {
                mark_ = ByteOrderMark::Utf16;
                return;
            }
            maybeMark = maybeMark || mark.starts_with(ahead);
        }
        if (!maybeMark || !readMore()) {
            return;
        }
    }
}

bool LineReader::isUtf16() { return byteOrderMark() == ByteOrderMark::Utf16 || nulAtStart_; }

ByteOrderMark LineReader::byteOrderMark() {
    if (!started_) {
        start();
    }
    return mark_;
}

void LineReader::release() {
    if (ownsFd_ && fd_ >= 0) {
        os::closeFile(fd_);
    }
    fd_ = -1;
    ownsFd_ = false;
}

LineReader::LineReader(LineReader&& other) noexcept { *this = std::move(other); }

LineReader& LineReader::operator=(LineReader&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        ownsFd_ = std::exchange(other.ownsFd_, false);
        failed_ = other.failed_;
        started_ = other.started_;
        mark_ = other.mark_;
        nulAtStart_ = other.nulAtStart_;
        error_ = other.error_;
        buffer_ = std::move(other.buffer_);
        chunkSize_ = other.chunkSize_;
        begin_ = std::exchange(other.begin_, 0);
        end_ = std::exchange(other.end_, 0);
        spill_ = std::move(other.spill_);
    }
    return *this;
}

LineReader::~LineReader() { release(); }

bool LineReader::next(std::string_view& line) {
    if (!nextWithEnd(line)) {
        return false;
    }
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1);
    }
    return true;
}

bool LineReader::nextWithEnd(std::string_view& line) {
    if (!started_) {
        start();
    }
    spill_.clear();
    bool spilled = false;
    for (;;) {
        if (begin_ < end_) {
            const char* start = buffer_.data() + begin_;
            const std::size_t available = end_ - begin_;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
            if (newline != nullptr) {
                const auto length = static_cast<std::size_t>(newline - start) + 1;
                begin_ += length;
                if (spilled) {
                    spill_.append(start, length);
                    line = spill_;
                } else {
                    line = std::string_view(start, length);
                }
                return true;
            }
            spill_.append(start, available);
            spilled = true;
            begin_ = end_;
        }
        if (!refill()) {
            line = spill_;
            return spilled;
        }
    }
}

std::string_view LineReader::bufferedLines() const {
    const std::string_view ahead(buffer_.data() + begin_, end_ - begin_);
    const auto lastLineFeed = ahead.rfind('\n');
    return lastLineFeed == std::string_view::npos ? std::string_view() : ahead.substr(0, lastLineFeed + 1);
}

void LineReader::consume(std::size_t bytes) { begin_ += bytes; }

LineReader readerFromFd(int fd, bool owned) {
    LineReader reader;
    reader.fd_ = fd;
    reader.ownsFd_ = owned;
    return reader;
}

LineReader readerFromText(std::string text) {
    LineReader reader;
    reader.end_ = text.size();
    reader.buffer_ = std::move(text);
    reader.start();
    return reader;
}

OpenedReader openLineReader(const std::string& path) {
    OpenedReader file;
    const os::Result<int> fd = os::openForReading(path);
    if (!fd.ok()) {
        file.error = {path, fd.error};
        return file;
    }
    file.opened = true;
    file.reader = readerFromFd(fd.value, true);
    // A small file gets a buffer of its size: each page of a buffer costs a
    // fault when it is first touched.
    const os::Result<std::int64_t> size = os::openFileSize(fd.value);
    if (size.ok() && static_cast<std::uint64_t>(size.value) < LineReader::CHUNK_SIZE) {
        file.reader.chunkSize_ = std::max<std::size_t>(static_cast<std::size_t>(size.value) + 1, SMALLEST_CHUNK);
    }
    return file;
}

OpenedReader openDataFile(const std::string& path) {
    OpenedReader file = openLineReader(path);
    if (!file.opened) {
        return file;
    }
    if (file.reader.isUtf16()) {
        file.opened = false;
        file.error = {path, 0, UTF16_REASON};
    } else if (file.reader.failed()) {
        file.opened = false;
        file.error = {path, file.reader.error()};
    }
    return file;
}

bool readLine(LineReader& reader, std::string& line) {
    std::string_view view;
    const bool got = reader.next(view);
    line.assign(view);
    return got;
}

bool readDataLine(LineReader& reader, std::string& line) {
    std::string_view view;
    const bool got = reader.next(view);
    std::string room;
    line.assign(lineInUtf8(view, room));
    return got;
}

}  // namespace docroot
