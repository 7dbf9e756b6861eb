// Buffered line reading for the console and for files of any size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os/file.h"

namespace docroot {

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// What a text's first bytes say of its encoding.
enum class ByteOrderMark {
    None,
    Utf8,   // EF BB BF, which Windows' editors put before UTF-8 text
    Utf16,  // FF FE or FE FF
};

struct OpenedReader;

// Reads from a file descriptor, or only from the text it was given. A UTF-8
// byte order mark at the start is skipped: no line holds it.
class LineReader {
public:
    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&& other) noexcept;
    ~LineReader();

    // Next line without its LF; a CR right before the LF is dropped, any
    // other CR stays. `line` stays valid until the next call. False when no
    // characters were left (or a read failed: see `failed`).
    bool next(std::string_view& line);
    // The same, but with the line's end as it was (LF, CR LF, or none after
    // the last line).
    bool nextWithEnd(std::string_view& line);

    // The complete lines read ahead and not consumed yet, each with its LF:
    // what the buffer holds up to its last LF. Empty when it holds none.
    std::string_view bufferedLines() const;
    // Marks the first `bytes` of bufferedLines() as read.
    void consume(std::size_t bytes);

    // The mark the text starts with; reads the start if nothing was read yet.
    ByteOrderMark byteOrderMark();

    // True when the text is UTF-16 rather than 8-bit text: it starts with a
    // UTF-16 mark, or the first block read holds a NUL byte (up to 128 KiB
    // from a file; what a console or pipe first delivered), as UTF-16 of any
    // text with a digit, a space or a Latin letter does and text never does.
    // Reads the start if nothing was read yet.
    bool isUtf16();

    // A read error, as opposed to the end of the input.
    bool failed() const { return failed_; }
    os::ErrorCode error() const { return error_; }

    friend LineReader readerFromFd(int fd, bool owned);
    friend OpenedReader openLineReader(const std::string& path);
    friend LineReader readerFromText(std::string text);

private:
    bool refill();
    bool readMore();
    void start();
    void release();

    int fd_ = -1;
    bool ownsFd_ = false;
    bool failed_ = false;
    bool started_ = false;
    ByteOrderMark mark_ = ByteOrderMark::None;
    bool nulAtStart_ = false;
    os::ErrorCode error_ = 0;
    std::string buffer_;
    static constexpr std::size_t CHUNK_SIZE = 128 * 1024;
    std::size_t chunkSize_ = CHUNK_SIZE;  // read at a time; less for a small file
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string spill_;  // a line that straddles two buffer fills
};

// A reader of `fd`, closed with the reader when `owned`.
LineReader readerFromFd(int fd, bool owned = false);
LineReader readerFromText(std::string text);

// A file opened for reading by lines, or (not opened) the file and why not.
struct OpenedReader {
    bool opened = false;
    LineReader reader;
    os::FileError error;
};

// Opens a file for reading; not where it cannot be opened (or is a folder).
OpenedReader openLineReader(const std::string& path);

inline bool nextLine(LineReader& reader, std::string_view& line) { return reader.next(line); }

// The next line, copied into `line`.
bool readLine(LineReader& reader, std::string& line);

// Why one of the tool's data files in UTF-16 is refused.
inline constexpr const char* UTF16_REASON = "The file is UTF-16 text, which this tool does not read: save it as UTF-8";

// Opens one of the tool's data files for reading. Not where it cannot be
// opened or read, or holds UTF-16 text (with a byte order mark or without):
// read as bytes, its lines would not be found, and a line written into it
// would spoil it for good.
OpenedReader openDataFile(const std::string& path);

// The next line of one of the tool's data files, copied into `line` in UTF-8:
// a line written before the tool used UTF-8 is read in the machine's legacy
// code page.
bool readDataLine(LineReader& reader, std::string& line);

}  // namespace docroot
