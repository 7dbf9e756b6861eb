#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "os/file.h"

namespace docroot::os {

const std::string_view LINE_END = "\n";
const std::string_view PATH_SEPARATORS = "/";

std::string describeError(ErrorCode code) { return std::strerror(code); }

std::string reasonFor(ErrorCode) { return {}; }

bool isNotFound(ErrorCode code) { return code == ENOENT || code == ENOTDIR; }

bool isHeldByAnotherProgram(ErrorCode) { return false; }

Result<int> openForReading(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {-1, errno};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const ErrorCode error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return {-1, error};
    }
    return {fd};
}

Result<int> createForWriting(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? Result<int>{-1, errno} : Result<int>{fd};
}

Result<std::size_t> readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) {
            return {static_cast<std::size_t>(got)};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

Result<std::int64_t> openFileSize(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return {-1, errno};
    }
    return {static_cast<std::int64_t>(info.st_size)};
}

Result<> seekTo(int fd, std::int64_t offset) {
    return {::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0 ? 0 : errno};
}

Result<> writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno};
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return {};
}

Result<> flushToDisk(int fd) { return {::fsync(fd) == 0 ? 0 : errno}; }

Result<> closeFile(int fd) { return {::close(fd) == 0 || errno == EINTR ? 0 : errno}; }

Result<> removeFile(const std::string& path) { return {::unlink(path.c_str()) == 0 ? 0 : errno}; }

namespace {

// The kernel's own limit on links followed in one path.
constexpr int MAX_LINKS = 40;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on disk only once the folder holding the new name is. A file
// system that cannot flush a folder (EINVAL) has nothing to flush; a folder
// that cannot be opened for it is left to the system.
Result<> flushFolderOf(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const ErrorCode error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return {error};
}

}  // namespace

Result<MoveResult> moveOver(const std::string& from, const std::string& to) {
    struct stat info {};
    if (::stat(to.c_str(), &info) == 0) {
        // The owner first: a change of owner clears set-id bits.
        if (::chown(from.c_str(), info.st_uid, info.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps it as their own.
        }
        if (::chmod(from.c_str(), info.st_mode & 07777) != 0) {
            return {MoveResult::Failed, errno};
        }
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return {errno == EXDEV ? MoveResult::OtherDevice : MoveResult::Failed, errno};
    }
    const Result<> flushed = flushFolderOf(to);
    return {flushed.ok() ? MoveResult::Done : MoveResult::NotFlushed, flushed.error};
}

std::string linkedFile(const std::string& path) {
    std::string current = path;
    for (int followed = 0; followed < MAX_LINKS; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            return current;
        }
        // A relative link is read from the folder holding it.
        current = (std::filesystem::path(current).parent_path() / target).string();
    }
    return current;
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<> checkFolder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {errno};
    }
    return {S_ISDIR(info.st_mode) ? 0 : ENOTDIR};
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

std::size_t forbiddenPathCharacter(std::string_view path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '"' || static_cast<unsigned char>(path[i]) < 0x20) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The file systems of POSIX systems tell names apart by every byte.
std::string fileNameCaseKey(std::string_view name) { return std::string(name); }

bool sameFileName(std::string_view one, std::string_view other) { return one == other; }

std::string executablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

Result<> makeFolder(const std::string& path) {
    return {::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno};
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    return names;
}

Result<> removeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return {error.value()};
}

Result<> hardLink(const std::string& existing, const std::string& link) {
    return {::link(existing.c_str(), link.c_str()) == 0 ? 0 : errno};
}

std::optional<std::chrono::system_clock::time_point> modifiedAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

}  // namespace docroot::os
