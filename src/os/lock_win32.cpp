#include <windows.h>

#include <utility>

#include "os/lock.h"
#include "os/wide_win32.h"

namespace docroot::os {

namespace {
// A byte of this file is locked; the file itself stays.
constexpr const char* LOCK_FILE_NAME = "\\docroot-switch.lock";
}  // namespace

FolderLock::FolderLock(std::string folder) : folder_(std::move(folder)) {}

FolderLock::~FolderLock() { unlock(); }

LockResult FolderLock::tryLock(LockKind kind) {
    if (held()) {
        return LockResult::Taken;
    }
    const auto path = widePath(folder_ + LOCK_FILE_NAME);
    const HANDLE handle = path ? ::CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
