#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/lock.h"

namespace docroot::os {

// flock on the folder itself: it needs no write access, so a data folder
// that the user may only read behaves as before, and it leaves no file of
// its own behind. Each open folder is a lock of its own, even within one
// process.
FolderLock::FolderLock(std::string folder, std::string lockFile)
    : folder_(std::move(folder)), lockFile_(std::move(lockFile)) {}

FolderLock::~FolderLock() { unlock(); }

LockResult FolderLock::tryLock(LockKind kind) {
    if (held()) {
        return LockResult::Taken;
    }
    int fd = -1;
    do {
        fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return LockResult::Unavailable;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? LockResult::Busy : LockResult::Unavailable;
    }
    handle_ = fd;
    return LockResult::Taken;
}

void FolderLock::unlock() {
    if (held()) {
        ::close(static_cast<int>(handle_));  // which releases the lock
        handle_ = NONE;
    }
}

}  // namespace docroot::os
