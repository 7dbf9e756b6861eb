// Buffered line reading for the console and for files of any size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace docroot {

// Reads from a file descriptor, or only from `buffer` when `fd` is -1.
struct LineReader {
    int fd = -1;
    bool ownsFd = false;
    bool failed = false;  // a read error, as opposed to the end of the input
    std::string buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string spill;  // a line that straddles two buffer fills

    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&& other) noexcept;
    ~LineReader();
};

LineReader readerFromFd(int fd);
LineReader readerFromText(std::string text);

// Opens a file for reading; false when it cannot be opened (or is a directory).
bool openLineReader(LineReader& reader, const std::string& path);

// Next line without its LF; a CR right before the LF is dropped, any other CR
// stays. `line` stays valid until the next call. False when no characters
// were left (or a read failed: see `failed`).
bool nextLine(LineReader& reader, std::string_view& line);

// The same, copied into `line`.
bool readLine(LineReader& reader, std::string& line);

}  // namespace docroot
