#include "app/writer_lock.h"

#include "app/messages.h"

namespace docroot {

bool takeWriterLock(Console& console, os::FolderLock& lock, const RetryClock& clock) {
    std::chrono::steady_clock::time_point deadline;
    for (bool waiting = false;; waiting = true) {
        if (lock.tryLock() != os::LockResult::Busy) {
            return true;
        }
        if (!waiting) {
            say(console, messages::LOCK_WAITING);
            deadline = clock.now() + LOCK_WAIT_LIMIT;
        } else if (clock.now() >= deadline) {
            say(console, messages::LOCK_GAVE_UP);
            return false;
        }
        // What is said before a pause must be seen during it.
        std::fflush(console.output);
        clock.sleep(LOCK_RETRY_PAUSE);
    }
}

}  // namespace docroot
