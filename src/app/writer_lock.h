// One writer at a time among instances of the tool that share a data folder:
// every operation that changes a file runs while its instance holds the lock
// of the data folder. Take it only after the user has answered every
// question: a lock held during a prompt would keep the other instance
// waiting on a person. Reads go without it, and only a read that failed
// waits for a writer and is done again (see files/settled_read.h).
#pragma once

#include <chrono>

#include "app/console.h"
#include "app/context.h"
#include "files/settled_read.h"
#include "os/interrupt.h"
#include "os/lock.h"

namespace docroot {

inline constexpr std::chrono::milliseconds LOCK_RETRY_PAUSE{100};
inline constexpr std::chrono::milliseconds LOCK_WAIT_LIMIT{120000};

// The lock of the data folder.
os::FolderLock lockOf(const DataFolder& data);

// Takes `lock` exclusively; while another instance holds it, says so once
// on `console` and waits, trying again every LOCK_RETRY_PAUSE. True once it
// is held, and also when the folder cannot be locked at all: the operation
// then runs as it would alone and meets whatever the folder holds. False
// when it is still taken after LOCK_WAIT_LIMIT.
bool takeWriterLock(Console& console, os::FolderLock& lock, const RetryClock& clock);

// Takes `lock` shared: waits the same way while another instance writes.
// False when it is still written after LOCK_WAIT_LIMIT.
bool takeReaderLock(Console& console, os::FolderLock& lock, const RetryClock& clock);

// Runs `operation` while holding the lock of the data folder, and lets go of
// it before returning (so before any message that waits for a key). False,
// with nothing run, when another instance kept the lock. From the moment the
// lock is held, interrupts are held back, so that the change runs to its end;
// the caller tells the outcome, then calls endIfInterrupted.
template <typename Operation>
bool whileWriterLocked(Console& console, const Context& context, Operation&& operation) {
    os::FolderLock lock = lockOf(context.data);
    if (!takeWriterLock(console, lock, context.clock)) {
        return false;
    }
    os::holdInterrupts();
    operation();
    return true;
}

// The second look of a settled read: after the writer of the moment is done,
// under the lock shared (at the limit, the second look goes on anyway). A
// wait is told on `console`.
SecondLook secondLookIn(Console& console, const Context& context);

}  // namespace docroot
