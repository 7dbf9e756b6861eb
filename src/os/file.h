// Files and paths: the calls that differ between Windows and POSIX. One
// implementation file per platform; CMake picks the right one.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docroot::os {

// The line end of the platform's own text files.
extern const std::string_view LINE_END;
// The characters that may separate the folders of a path; the first is the
// one the platform's own programs write.
extern const std::string_view PATH_SEPARATORS;

// The system's code of a failure (errno, or a Windows error code); 0: none.
using ErrorCode = int;

// The tool's own words for a failure whose system description leaves out
// what matters (on Windows: the limits of a path that is too long; that
// another program has the file open, after the system's own words); empty
// for every other.
std::string reasonFor(ErrorCode code);

// A file that could not be read, written or replaced, and why.
struct FileError {
    FileError() = default;
    FileError(std::string file, ErrorCode systemCode, std::string toolReason = {})
        : path(std::move(file)),
          code(systemCode),
          reason(toolReason.empty() ? reasonFor(systemCode) : std::move(toolReason)) {}

    std::string path;    // as the tool named it
    ErrorCode code = 0;  // 0 where the system gave no reason
    std::string reason;  // the tool's own words, where they say more than the system's
};

// What a call of this layer gives: its value, or the system's code of why it
// failed (never 0 for a failure). A call with nothing to give is Result<>.
template <typename T = void>
struct Result {
    T value{};
    ErrorCode error = 0;
    bool ok() const { return error == 0; }
};

template <>
struct Result<void> {
    ErrorCode error = 0;
    bool ok() const { return error == 0; }
};

// The system's own description of `code`, without a line break.
std::string describeError(ErrorCode code);

// True when `code` says that a file, or a folder on its way, does not exist
// (or cannot, by its name).
bool isNotFound(ErrorCode code);

// True when `code` says that another program holds the file: on Windows,
// opened without sharing what the tool asked for, or a part of it locked.
// Never for a missing file. POSIX systems do not refuse such opens.
bool isHeldByAnotherProgram(ErrorCode code);

// Opens an existing file for binary reading: its descriptor, -1 when it
// cannot be opened or names a directory.
Result<int> openForReading(const std::string& path);

// Creates or truncates a file for binary writing: its descriptor, or -1.
Result<int> createForWriting(const std::string& path);

// Like read(2): the bytes read, 0 at the end (interruptions retried).
Result<std::size_t> readSome(int fd, char* buffer, std::size_t size);

// The size of the file open as `fd` in bytes.
Result<std::int64_t> openFileSize(int fd);
// Moves where the next read of `fd` begins to `offset` bytes from its start.
Result<> seekTo(int fd, std::int64_t offset);

Result<> writeAll(int fd, const char* data, std::size_t size);
Result<> flushToDisk(int fd);
Result<> closeFile(int fd);

// Removes a file or a link, never a directory: a name the tool meant for its
// temporary file may be taken by a folder of the user's.
Result<> removeFile(const std::string& path);

enum class MoveResult {
    Done,
    OtherDevice,
    Failed,      // nothing moved
    NotFlushed,  // moved, but the folder holding `to` could not be flushed
};

// Moves `from` over `to` in one step, so that `to` names either the old or
// the new content at every moment. An existing `to` keeps its permissions,
// and its owner and group where the process may set them. Done only once
// the move is on disk, where the system can tell. The error is that of the
// step that failed (for NotFlushed too).
Result<MoveResult> moveOver(const std::string& from, const std::string& to);

// True when both paths name one existing file.
bool sameFile(const std::string& first, const std::string& second);

// The file that `path` names after following the symbolic links (a chain of
// them) that its last name is; `path` itself when that is none. Replacing
// this file keeps the links.
std::string linkedFile(const std::string& path);

// When the file's content last changed; nothing where that cannot be read.
std::optional<std::chrono::system_clock::time_point> modifiedAt(const std::string& path);

// True when `path` names a regular file.
bool isRegularFile(const std::string& path);

// Done when `path` names a folder (a link to one too). Otherwise the
// system's reason: why it could not be looked at, or that what is there is
// no folder.
Result<> checkFolder(const std::string& path);

// `path` made absolute against the current folder, and lexically normal, so
// that its folders are the ones the user sees. An empty path stays empty.
std::string absolutePath(const std::string& path);

// True when `path` names the same file whatever the current folder is: on
// Windows a drive's root and more ("C:\x") or a UNC path ("\\nas\web"),
// not "\x" nor "C:x", which depend on the current drive and its folder.
bool isAbsolutePath(std::string_view path);

// Where the first character is that no path can hold on this platform, or in
// the tool's line-based files, or npos: a double quote and control characters
// everywhere; on Windows also < > | ? * (except the ? of the prefix "\\?\").
std::size_t forbiddenPathCharacter(std::string_view path);

// The form in which the platform's file systems compare names: two names
// that the file system takes for one have the same key. On Windows each
// character of the Basic Multilingual Plane in upper case by the system's
// table, the one NTFS and CompareStringOrdinal use (Т and т alike; Σ and
// ς not, nor ß and SS, nor a composed é and a decomposed one); elsewhere,
// the name itself. Text that is not UTF-8 is its own key.
std::string fileNameCaseKey(std::string_view name);

// True when the file system takes the two names for one (see fileNameCaseKey):
// on Windows "HTTPD.CONF" is "httpd.conf".
bool sameFileName(std::string_view one, std::string_view other);

// Folders of the tool's own (the history in the data folder).
// Creates the folder; done also when it exists already.
Result<> makeFolder(const std::string& path);
// The names in the folder, without "." and ".."; empty where it cannot be read.
std::vector<std::string> folderEntries(const std::string& path);
// Removes the folder and everything in it; done when it is gone.
Result<> removeFolder(const std::string& path);

// Gives the existing file `existing` a second name, `link`, on the same file
// system; fails where that cannot be done (another file system, no support).
Result<> hardLink(const std::string& existing, const std::string& link);

// The full path of the running program's own file; empty where the system
// cannot tell (a POSIX system without /proc).
std::string executablePath();

}  // namespace docroot::os
