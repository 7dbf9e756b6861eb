// The few file-system and console calls that differ between Windows and
// POSIX. One implementation file per platform; CMake picks the right one.
#pragma once

#include <cstddef>
#include <string>

namespace docroot {

struct Console;

namespace platform {

// Opens an existing file for binary reading. -1 when it cannot be opened or
// names a directory.
int openForReading(const std::string& path);

// Creates or truncates a file for binary writing. -1 on failure.
int createForWriting(const std::string& path);

// Like read(2): bytes read, 0 at end, -1 on error (interruptions retried).
long readSome(int fd, char* buffer, std::size_t size);

bool writeAll(int fd, const char* data, std::size_t size);
bool flushToDisk(int fd);
bool closeFile(int fd);
// Removes a file or a link, never a directory: a name the tool meant for its
// temporary file may be taken by a folder of the user's.
bool removeFile(const std::string& path);

enum class MoveResult { Done, OtherDevice, Failed };

// Moves `from` over `to` in one step, so that `to` names either the old or
// the new content at every moment. An existing `to` keeps its permissions.
MoveResult moveOver(const std::string& from, const std::string& to);

bool isTerminal(int fd);

// The wait after a fatal message, so that a console window does not vanish
// before it can be read.
void pauseAfterFatal(Console& console);

}  // namespace platform
}  // namespace docroot
