/*
 * Implements the platform calls with POSIX descriptors and reports failure as -1, false or a
 * MoveResult. Opening, reading and writing are retried when a signal interrupts them, so callers
 * do not see those interruptions; closing is not retried.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "text/console.h"
#include "text/platform.h"

namespace docroot::platform {

int openForReading(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info {};
    // Opening a directory read-only succeeds on POSIX, so it has to be told apart afterwards.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {
int openForWriting(const std::string& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

int createForWriting(const std::string& path) { return openForWriting(path, O_TRUNC); }

long readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take fewer bytes than asked: if 4 of 10 are taken, the next round offers the
        // remaining 6.
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool flushToDisk(int fd) { return ::fsync(fd) == 0; }

// After EINTR the descriptor may already be released, and a second close could hit one reopened
// under the same number.
bool closeFile(int fd) { return ::close(fd) == 0 || errno == EINTR; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

MoveResult moveOver(const std::string& from, const std::string& to) {
    struct stat info {};
    // rename brings the mode of `from` along, so the target's is copied first. The mask keeps the
    // permission bits and drops the file type; a target that does not exist skips this.
    if (::stat(to.c_str(), &info) == 0 && ::chmod(from.c_str(), info.st_mode & 07777) != 0) {
        return MoveResult::Failed;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return MoveResult::Done;
    }
    return errno == EXDEV ? MoveResult::OtherDevice : MoveResult::Failed;
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void pauseAfterFatal(Console& console) {
    // Only a person at a terminal needs the wait; scripts are not held up.
    if (!isTerminal(console.input.fd)) {
        return;
    }
    say(console, "Press Enter to continue . . .");
    std::string ignored;
    askLine(console, ignored);
}

}  // namespace docroot::platform
