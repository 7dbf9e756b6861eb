#include <windows.h>

#include <utility>

#include "os/lock.h"
#include "os/wide_win32.h"

namespace docroot::os {

// A byte of the lock file is locked; the file itself stays.
FolderLock::FolderLock(std::string folder, std::string lockFile)
    : folder_(std::move(folder)), lockFile_(std::move(lockFile)) {}

FolderLock::~FolderLock() { unlock(); }

LockResult FolderLock::tryLock(LockKind kind) {
    if (held()) {
        return LockResult::Taken;
    }
    const auto path = widePath(lockFile_);
    const HANDLE handle = path.ok()
                              ? ::CreateFileW(path.value.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
        return LockResult::Unavailable;
    }
    OVERLAPPED start{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!::LockFileEx(handle, flags, 0, 1, 0, &start)) {
        const bool busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(handle);
        return busy ? LockResult::Busy : LockResult::Unavailable;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return LockResult::Taken;
}

void FolderLock::unlock() {
    if (held()) {
        // Closing the handle releases the lock.
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = NONE;
    }
}

}  // namespace docroot::os
