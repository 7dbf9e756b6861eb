#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "os/file.h"

namespace docroot::os {

const std::string_view LINE_END = "\r\n";
const std::string_view PATH_SEPARATORS = "\\/";

namespace {

thread_local ErrorCode lastFailure = 0;

// Records the Windows error of the failed call; returns `result`.
template <typename T>
T failedWith(DWORD code, T result) {
    lastFailure = static_cast<ErrorCode>(code);
    return result;
}

template <typename T>
T failed(T result) {
    return failedWith(::GetLastError(), result);
}

// The C runtime keeps the system's own code of its last failure apart.
template <typename T>
T runtimeFailed(T result) {
    return failedWith(_doserrno != 0 ? static_cast<DWORD>(_doserrno) : ERROR_GEN_FAILURE, result);
}

// Windows takes either slash, but Wine's ReplaceFile refuses forward ones.
std::string nativePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

ErrorCode lastError() { return lastFailure; }

std::string describeError(ErrorCode code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string description = length > 0 ? std::string(text, length) : "Windows error " + std::to_string(code);
    ::LocalFree(text);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == ' ' || description.back() == '.')) {
        description.pop_back();
    }
    return description;
}

// A name that Windows refuses (a tab in it, say) names no file either.
bool isNotFound(ErrorCode code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE ||
           code == ERROR_INVALID_NAME;
}

int openForReading(const std::string& path) {
    // The tool replaces files that it may still be reading (the location
    // file, the project file, the configuration); Windows lets a file be
    // replaced while open only when every handle to it shares deletion.
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return failed(-1);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return failedWith(ERROR_TOO_MANY_OPEN_FILES, -1);
    }
    return fd;
}

int createForWriting(const std::string& path) {
    const int fd =
        ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return fd < 0 ? runtimeFailed(-1) : fd;
}

long readSome(int fd, char* buffer, std::size_t size) {
    const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
    const int got = ::_read(fd, buffer, chunk);
    return got < 0 ? runtimeFailed(-1L) : got;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned int chunk = size > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(size);
        const int done = ::_write(fd, data, chunk);
        if (done <= 0) {
            return done < 0 ? runtimeFailed(false) : failedWith(ERROR_WRITE_FAULT, false);
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool flushToDisk(int fd) { return ::_commit(fd) == 0 || runtimeFailed(false); }

bool closeFile(int fd) { return ::_close(fd) == 0 || runtimeFailed(false); }

bool removeFile(const std::string& path) { return ::DeleteFileA(nativePath(path).c_str()) != 0 || failed(false); }

namespace {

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
    return ::GetLastError() == ERROR_NOT_SAME_DEVICE ? failed(MoveResult::OtherDevice) : failed(MoveResult::Failed);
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
        return failedWith(ERROR_NOT_SAME_DEVICE, MoveResult::OtherDevice);
    }
    if (::ReplaceFileA(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return MoveResult::Done;
    }
    // This failure leaves the replaced file gone and the new one under its
    // temporary name: finish with a plain move.
    if (::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        return moveFile(from, to);
    }
    return failed(MoveResult::Failed);
}

namespace {
// The volume and index that tell a file apart; false when it cannot be opened.
bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle =
        ::CreateFileA(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}
}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return identityOf(first, one) && identityOf(second, other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

std::string linkedFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    // Opening follows the links; the system then names the file reached.
    const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::string reached(MAX_PATH, '\0');
    DWORD length = 0;
    while ((length = ::GetFinalPathNameByHandleA(handle, reached.data(), static_cast<DWORD>(reached.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >= reached.size()) {
        reached.resize(length);
    }
    ::CloseHandle(handle);
    if (length == 0) {
        return path;
    }
    reached.resize(length);
    // The name comes in its long form, \\?\C:\... or \\?\UNC\server\...
    if (reached.starts_with("\\\\?\\UNC\\")) {
        reached.replace(0, 8, "\\\\");
    } else if (reached.starts_with("\\\\?\\")) {
        reached.erase(0, 4);
    }
    return reached;
}

bool isRegularFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string absolutePath(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

}  // namespace docroot::os
