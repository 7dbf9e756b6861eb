// One writer at a time among instances of the tool started in one folder:
// every operation that changes a file runs while its instance holds the lock
// of the data folder. Take it only after the user has answered every
// question: a lock held during a prompt would keep the other instance
// waiting on a person. Reads go without it, and only a read that failed
// waits for a writer and is done again (see readSettled).
#pragma once

#include <chrono>

#include "app/console.h"
#include "os/interrupt.h"
#include "os/lock.h"
#include "switching/restart.h"

namespace docroot {

inline constexpr const char* DATA_FOLDER = "data";
inline constexpr std::chrono::milliseconds LOCK_RETRY_PAUSE{100};
inline constexpr std::chrono::milliseconds LOCK_WAIT_LIMIT{120000};

// Takes `lock` exclusively; while another instance holds it, says so once
// and waits, trying again every LOCK_RETRY_PAUSE. True once it is held, and
// also when the folder cannot be locked at all: the operation then runs as
// it would alone and meets whatever the folder holds. False when it is
// still taken after LOCK_WAIT_LIMIT, after saying that nothing was changed.
bool takeWriterLock(Console& console, os::FolderLock& lock, const RetryClock& clock);

// Takes `lock` shared: waits the same way while another instance writes.
// False, silently, when it is still written after LOCK_WAIT_LIMIT.
bool takeReaderLock(Console& console, os::FolderLock& lock, const RetryClock& clock);

// Runs `operation` while holding the lock of DATA_FOLDER, and lets go of it
// before returning (so before any message that waits for a key). False, with
// nothing run, when another instance kept the lock. From the moment the lock
// is held, interrupts are held back, so that the change runs to its end;
// the caller tells the outcome, then calls endIfInterrupted.
template <typename Operation>
bool whileWriterLocked(Console& console, const RetryClock& clock, Operation&& operation) {
    os::FolderLock lock(DATA_FOLDER);
    if (!takeWriterLock(console, lock, clock)) {
        return false;
    }
    os::holdInterrupts();
    operation();
    return true;
}

// Runs `read` and returns its result; where `failed(result)`, runs it once
// more after any other instance's change is done. A file that another
// instance replaces at that moment may be missing for an instant (Windows
// moves the old file aside before the new one takes its name): without the
// second look, that instant would pass for a missing file.
template <typename Read, typename Failed>
auto readSettled(Console& console, const RetryClock& clock, Read&& read, Failed&& failed) {
    auto result = read();
    if (failed(result)) {
        os::FolderLock lock(DATA_FOLDER);
        takeReaderLock(console, lock, clock);  // at the limit, the second look goes on anyway
        result = read();
    }
    return result;
}

}  // namespace docroot
