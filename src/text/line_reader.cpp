#include "text/line_reader.h"

#include <cstring>
#include <utility>

#include "text/platform.h"

namespace docroot {

namespace {

constexpr std::size_t CHUNK_SIZE = 128 * 1024;

bool refill(LineReader& reader) {
    if (reader.fd < 0 || reader.failed) {
        return false;
    }
    reader.buffer.resize(CHUNK_SIZE);
    const long got = platform::readSome(reader.fd, reader.buffer.data(), reader.buffer.size());
    if (got < 0) {
        reader.failed = true;
    }
    reader.begin = 0;
    reader.end = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got > 0;
}

void release(LineReader& reader) {
    if (reader.ownsFd && reader.fd >= 0) {
        platform::closeFile(reader.fd);
    }
    reader.fd = -1;
    reader.ownsFd = false;
}

}  // namespace

LineReader::LineReader(LineReader&& other) noexcept { *this = std::move(other); }

LineReader& LineReader::operator=(LineReader&& other) noexcept {
    if (this != &other) {
        release(*this);
        fd = std::exchange(other.fd, -1);
        ownsFd = std::exchange(other.ownsFd, false);
        failed = other.failed;
        buffer = std::move(other.buffer);
        begin = std::exchange(other.begin, 0);
        end = std::exchange(other.end, 0);
        spill = std::move(other.spill);
    }
    return *this;
}

LineReader::~LineReader() { release(*this); }

LineReader readerFromFd(int fd) {
    LineReader reader;
    reader.fd = fd;
    return reader;
}

LineReader readerFromText(std::string text) {
    LineReader reader;
    reader.end = text.size();
    reader.buffer = std::move(text);
    return reader;
}

bool openLineReader(LineReader& reader, const std::string& path) {
    const int fd = platform::openForReading(path);
    if (fd < 0) {
        return false;
    }
    reader = readerFromFd(fd);
    reader.ownsFd = true;
    return true;
}

bool nextLine(LineReader& reader, std::string_view& line) {
    reader.spill.clear();
    bool spilled = false;
    for (;;) {
        if (reader.begin < reader.end) {
            const char* start = reader.buffer.data() + reader.begin;
            const std::size_t available = reader.end - reader.begin;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
            if (newline != nullptr) {
                const auto length = static_cast<std::size_t>(newline - start);
                reader.begin += length + 1;
                if (spilled) {
                    reader.spill.append(start, length);
                    line = reader.spill;
                } else {
                    line = std::string_view(start, length);
                }
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                return true;
            }
            reader.spill.append(start, available);
            spilled = true;
            reader.begin = reader.end;
        }
        if (!refill(reader)) {
            line = reader.spill;
            return spilled;
        }
    }
}

bool readLine(LineReader& reader, std::string& line) {
    std::string_view view;
    const bool got = nextLine(reader, view);
    line.assign(view);
    return got;
}

}  // namespace docroot
