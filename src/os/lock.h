// One writer at a time: a lock that instances of the tool take on their data
// folder, exclusively before they change a file. The system releases it when
// the process ends, however it ends. One implementation file per platform.
#pragma once

#include <cstdint>
#include <string>

namespace docroot::os {

// Instances that change files take the lock exclusively; one that only
// reads, and must not meet a file in the middle of being replaced, shares it.
enum class LockKind { Shared, Exclusive };

enum class LockResult {
    Taken,
    Busy,         // another process holds it
    Unavailable,  // this folder cannot be locked (missing, unreadable, no lock support)
};

class FolderLock {
public:
    // Locks `folder`; where the platform cannot lock a folder itself, the
    // file `lockFile` in it (created when missing, never removed).
    FolderLock(std::string folder, std::string lockFile);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One attempt, without waiting. Taking a lock this object already holds
    // (of either kind) is Taken at once.
    LockResult tryLock(LockKind kind = LockKind::Exclusive);
    void unlock();
    bool held() const { return handle_ != NONE; }

private:
    static constexpr std::intptr_t NONE = -1;

    std::string folder_;
    std::string lockFile_;
    std::intptr_t handle_ = NONE;  // a descriptor, or a Windows handle
};

}  // namespace docroot::os
