// One writer at a time among instances of the tool started in one folder:
// every operation that changes a file runs while its instance holds the lock
// of the data folder. Take it only after the user has answered every
// question: a lock held during a prompt would keep the other instance
// waiting on a person.
#pragma once

#include <chrono>

#include "app/console.h"
#include "os/lock.h"
#include "switching/restart.h"

namespace docroot {

inline constexpr const char* DATA_FOLDER = "data";
inline constexpr std::chrono::milliseconds LOCK_RETRY_PAUSE{100};
inline constexpr std::chrono::milliseconds LOCK_WAIT_LIMIT{120000};

// Takes `lock`; while another instance holds it, says so once and waits,
// trying again every LOCK_RETRY_PAUSE. True once it is held, and also when
// the folder cannot be locked at all: the operation then runs as it would
// alone and meets whatever the folder holds. False when it is still taken
// after LOCK_WAIT_LIMIT, after saying that nothing was changed.
bool takeWriterLock(Console& console, os::FolderLock& lock, const RetryClock& clock);

// Runs `operation` while holding the lock of DATA_FOLDER, and lets go of it
// before returning (so before any message that waits for a key). False, with
// nothing run, when another instance kept the lock.
template <typename Operation>
bool whileWriterLocked(Console& console, const RetryClock& clock, Operation&& operation) {
    os::FolderLock lock(DATA_FOLDER);
    if (!takeWriterLock(console, lock, clock)) {
        return false;
    }
    operation();
    return true;
}

}  // namespace docroot
