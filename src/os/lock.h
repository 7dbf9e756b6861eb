// One writer at a time: an exclusive lock that instances of the tool take on
// their data folder before they change a file. The system releases it when
// the process ends, however it ends. One implementation file per platform.
#pragma once

#include <cstdint>
#include <string>

namespace docroot::os {

enum class LockResult {
    Taken,
    Busy,         // another process holds it
    Unavailable,  // this folder cannot be locked (missing, unreadable, no lock support)
};

class FolderLock {
public:
    explicit FolderLock(std::string folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One attempt, without waiting. Taking a lock this object already holds
    // is Taken at once.
    LockResult tryLock();
    void unlock();
    bool held() const { return handle_ != NONE; }

private:
    static constexpr std::intptr_t NONE = -1;

    std::string folder_;
    std::intptr_t handle_ = NONE;  // a descriptor, or a Windows handle
};

}  // namespace docroot::os
