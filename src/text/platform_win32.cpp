#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "text/console.h"
#include "text/platform.h"

namespace docroot::platform {

int openForReading(const std::string& path) {
    const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    struct _stat64 info {};
    if (fd >= 0 && (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFDIR) != 0)) {
        ::_close(fd);
        return -1;
    }
    return fd;
}

namespace {
int openForWriting(const std::string& path, int flags) {
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | flags, _S_IREAD | _S_IWRITE);
}
}  // namespace

int createForWriting(const std::string& path) { return openForWriting(path, _O_TRUNC); }

int openForAppending(const std::string& path) { return openForWriting(path, _O_APPEND); }

long readSome(int fd, char* buffer, std::size_t size) {
    const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
    return ::_read(fd, buffer, chunk);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
        const int done = ::_write(fd, data, chunk);
        if (done <= 0) {
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool flushToDisk(int fd) { return ::_commit(fd) == 0; }

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

MoveResult moveOver(const std::string& from, const std::string& to) {
    // ReplaceFile keeps the replaced file's attributes and security settings;
    // it needs an existing target, so a first write falls back to a move.
    if (::GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (::ReplaceFileA(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                           nullptr)) {
            return MoveResult::Done;
        }
        const DWORD error = ::GetLastError();
        return error == ERROR_NOT_SAME_DEVICE || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT
                   ? MoveResult::OtherDevice
                   : MoveResult::Failed;
    }
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return MoveResult::Done;
    }
    return ::GetLastError() == ERROR_NOT_SAME_DEVICE ? MoveResult::OtherDevice : MoveResult::Failed;
}

bool isTerminal(int fd) { return ::_isatty(fd) != 0; }

void pauseAfterFatal(Console& console) {
    std::fflush(console.output);
    std::system("pause");
}

}  // namespace docroot::platform
