#include "app/writer_lock.h"

#include "app/messages.h"

namespace docroot {

namespace {

bool waitForLock(Console& console, os::FolderLock& lock, os::LockKind kind, const RetryClock& clock) {
    std::chrono::steady_clock::time_point deadline;
    for (bool waiting = false;; waiting = true) {
        if (lock.tryLock(kind) != os::LockResult::Busy) {
            return true;
        }
        if (!waiting) {
            say(console, messages::LOCK_WAITING);
            deadline = clock.now() + LOCK_WAIT_LIMIT;
        } else if (clock.now() >= deadline) {
            return false;
        }
        // What is said before a pause must be seen during it.
        std::fflush(console.output);
        clock.sleep(LOCK_RETRY_PAUSE);
    }
}

}  // namespace

os::FolderLock lockOf(const DataFolder& data) { return os::FolderLock(data.path(), data.lockFile()); }

bool takeWriterLock(Console& console, os::FolderLock& lock, const RetryClock& clock) {
    return waitForLock(console, lock, os::LockKind::Exclusive, clock);
}

bool takeReaderLock(Console& console, os::FolderLock& lock, const RetryClock& clock) {
    return waitForLock(console, lock, os::LockKind::Shared, clock);
}

SecondLook secondLookIn(Console& console, const Context& context) {
    return [&console, &context](const std::function<void()>& read) {
        os::FolderLock lock = lockOf(context.data);
        takeReaderLock(console, lock, context.clock);
        read();
    };
}

}  // namespace docroot
