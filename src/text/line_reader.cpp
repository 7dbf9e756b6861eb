#include "text/line_reader.h"

#include <cstring>
#include <utility>

namespace docroot {

namespace {
constexpr std::size_t CHUNK_SIZE = 128 * 1024;
}  // namespace

bool LineReader::refill() {
    if (fd_ < 0 || failed_) {
        return false;
    }
    buffer_.resize(CHUNK_SIZE);
    const long got = os::readSome(fd_, buffer_.data(), buffer_.size());
    if (got < 0) {
        failed_ = true;
        error_ = os::lastError();
    }
    begin_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got > 0;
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
        error_ = other.error_;
        buffer_ = std::move(other.buffer_);
        begin_ = std::exchange(other.begin_, 0);
        end_ = std::exchange(other.end_, 0);
        spill_ = std::move(other.spill_);
    }
    return *this;
}

LineReader::~LineReader() { release(); }

bool LineReader::next(std::string_view& line) {
    spill_.clear();
    bool spilled = false;
    for (;;) {
        if (begin_ < end_) {
            const char* start = buffer_.data() + begin_;
            const std::size_t available = end_ - begin_;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
            if (newline != nullptr) {
                const auto length = static_cast<std::size_t>(newline - start);
                begin_ += length + 1;
                if (spilled) {
                    spill_.append(start, length);
                    line = spill_;
                } else {
                    line = std::string_view(start, length);
                }
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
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

LineReader readerFromFd(int fd, bool owned, std::string room) {
    LineReader reader;
    reader.fd_ = fd;
    reader.ownsFd_ = owned;
    reader.buffer_ = std::move(room);
    return reader;
}

LineReader readerFromText(std::string text) {
    LineReader reader;
    reader.end_ = text.size();
    reader.buffer_ = std::move(text);
    return reader;
}

bool openLineReader(LineReader& reader, const std::string& path, os::ErrorCode* error) {
    const int fd = os::openForReading(path);
    if (fd < 0) {
        if (error != nullptr) {
            *error = os::lastError();
        }
        return false;
    }
    reader = readerFromFd(fd, true);
    return true;
}

bool readLine(LineReader& reader, std::string& line) {
    std::string_view view;
    const bool got = reader.next(view);
    line.assign(view);
    return got;
}

}  // namespace docroot
