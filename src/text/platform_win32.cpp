#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "text/console.h"
#include "text/platform.h"

namespace docroot::platform {

int openForReading(const std::string& path) {
    // The tool replaces files that it may still be reading (the location
    // file, the project file, the configuration); Windows lets a file be
    // replaced while open only when every handle to it shares deletion.
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
    }
    return fd;
}

namespace {
int openForWriting(const std::string& path, int flags) {
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | flags, _S_IREAD | _S_IWRITE);
}
}  // namespace

int createForWriting(const std::string& path) { return openForWriting(path, _O_TRUNC); }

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

namespace {

// Windows takes either slash, but Wine's ReplaceFile refuses forward ones.
std::string nativePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// False also when either volume cannot be told: the caller then copies.
bool onSameVolume(const std::string& first, const std::string& second) {
    DWORD serials[2] = {};
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const HANDLE handle =
            ::CreateFileA(paths[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        if (!known) {
            return false;
        }
        serials[i] = info.dwVolumeSerialNumber;
    }
    return serials[0] == serials[1];
}

MoveResult moveFile(const std::string& from, const std::string& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return MoveResult::Done;
    }
    return ::GetLastError() == ERROR_NOT_SAME_DEVICE ? MoveResult::OtherDevice : MoveResult::Failed;
}

}  // namespace

MoveResult moveOver(const std::string& fromPath, const std::string& toPath) {
    const std::string from = nativePath(fromPath);
    const std::string to = nativePath(toPath);
    if (::GetFileAttributesA(to.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return moveFile(from, to);
    }
    // ReplaceFile keeps the replaced file's attributes and security settings.
    // Across volumes it could fail after removing the replaced file, so it is
    // only asked on one volume.
    if (!onSameVolume(from, to)) {
        return MoveResult::OtherDevice;
    }
    if (::ReplaceFileA(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return MoveResult::Done;
    }
    // This failure leaves the replaced file gone and the new one under its
    // temporary name: finish with a plain move.
    if (::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        return moveFile(from, to);
    }
    return MoveResult::Failed;
}

bool isTerminal(int fd) { return ::_isatty(fd) != 0; }

void pauseAfterFatal(Console& console) {
    std::fflush(console.output);
    std::system("pause");
}

}  // namespace docroot::platform
