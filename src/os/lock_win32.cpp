#include <windows.h>

#include <utility>

#include "os/lock.h"

namespace docroot::os {

namespace {
// Held open without any sharing: a second open fails with a sharing
// violation until the holder closes it or ends. The file stays.
constexpr const char* LOCK_FILE_NAME = "\\docroot-switch.lock";
}  // namespace

FolderLock::FolderLock(std::string folder) : folder_(std::move(folder)) {}

FolderLock::~FolderLock() { unlock(); }

LockResult FolderLock::tryLock() {
    if (held()) {
        return LockResult::Taken;
    }
    const std::string path = folder_ + LOCK_FILE_NAME;
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? LockResult::Busy : LockResult::Unavailable;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return LockResult::Taken;
}

void FolderLock::unlock() {
    if (held()) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = NONE;
    }
}

}  // namespace docroot::os
