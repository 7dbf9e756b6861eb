// The lock on the data folder, and the wait for another instance's: a real
// lock held by the test, a clock that moves only when the wait sleeps.
#include "app/writer_lock.h"

#include <gtest/gtest.h>

#include "support/fake_service_manager.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

TEST(FolderLock, OneHolderAtATimeEvenWithinOneProcess) {
    ScopedTempDir dir;
    os::FolderLock first = lockOf(DataFolder(dir.path.string()));
    os::FolderLock second = lockOf(DataFolder(dir.path.string()));
    EXPECT_EQ(first.tryLock(), os::LockResult::Taken);
    EXPECT_EQ(first.tryLock(), os::LockResult::Taken);
    EXPECT_EQ(second.tryLock(), os::LockResult::Busy);
    first.unlock();
    EXPECT_EQ(second.tryLock(), os::LockResult::Taken);
    EXPECT_EQ(first.tryLock(), os::LockResult::Busy);

    os::FolderLock nowhere = lockOf(DataFolder((dir.path / "missing").string()));
    EXPECT_EQ(nowhere.tryLock(), os::LockResult::Unavailable);
    EXPECT_FALSE(nowhere.held());
}

// Writers wait for any holder, readers only for a writer; at the limit both
// give up (a writer's caller then says that nothing was changed).
TEST(TakeLock, WaitsForTheOtherHolderUpToTheLimit) {
    using enum os::LockKind;
    constexpr int LIMIT = static_cast<int>(LOCK_WAIT_LIMIT / LOCK_RETRY_PAUSE);
    const struct {
        const char* what;
        os::LockKind held;        // by the other instance
        int releasedAfterPauses;  // 0: not held at all; -1: never released
        os::LockKind wanted;
        bool taken;
        std::string said;
        int pauses;
    } cases[] = {
        {"free, for a writer", Exclusive, 0, Exclusive, true, "", 0},
        {"free, for a reader", Exclusive, 0, Shared, true, "", 0},
        {"written, released after one pause", Exclusive, 1, Exclusive, true, LOCK_WAITING_TEXT, 1},
        {"written, released for the last attempt", Exclusive, LIMIT, Exclusive, true, LOCK_WAITING_TEXT, LIMIT},
        {"written beyond the limit", Exclusive, -1, Exclusive, false, LOCK_WAITING_TEXT, LIMIT},
        {"read, for a writer", Shared, 2, Exclusive, true, LOCK_WAITING_TEXT, 2},
        {"read, for a reader", Shared, -1, Shared, true, "", 0},
        {"written, for a reader", Exclusive, 3, Shared, true, LOCK_WAITING_TEXT, 3},
        {"written beyond the limit, for a reader", Exclusive, -1, Shared, false, LOCK_WAITING_TEXT, LIMIT},
    };
    for (const auto& c : cases) {
        ScopedTempDir dir;
        os::FolderLock other = lockOf(DataFolder(dir.path.string()));
        if (c.releasedAfterPauses != 0) {
            ASSERT_EQ(other.tryLock(c.held), os::LockResult::Taken);
        }
        FakeClock fake;
        RetryClock clock = fake.retryClock();
        const auto sleep = clock.sleep;
        clock.sleep = [&](std::chrono::milliseconds pause) {
            sleep(pause);
            if (static_cast<int>(fake.sleeps.size()) == c.releasedAfterPauses) {
                other.unlock();
            }
        };
        CapturedConsole captured("");
        os::FolderLock lock = lockOf(DataFolder(dir.path.string()));

        const bool taken = c.wanted == Exclusive ? takeWriterLock(captured.console, lock, clock)
                                                 : takeReaderLock(captured.console, lock, clock);
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(captured.output(), c.said) << c.what;
        EXPECT_EQ(fake.sleeps, std::vector<std::chrono::milliseconds>(c.pauses, LOCK_RETRY_PAUSE)) << c.what;
        EXPECT_EQ(lock.held(), c.taken) << c.what;
        if (c.taken) {
            os::FolderLock writer = lockOf(DataFolder(dir.path.string()));
            EXPECT_EQ(writer.tryLock(Exclusive), os::LockResult::Busy) << c.what;
        }
    }
}

// A folder that cannot be locked at all does not stop the operation: it
// meets whatever the folder holds, as it would alone.
TEST(TakeLock, GoesOnWhereTheFolderCannotBeLocked) {
    ScopedTempDir dir;
    FakeClock fake;
    CapturedConsole captured("");
    os::FolderLock lock = lockOf(DataFolder((dir.path / "missing").string()));
    EXPECT_TRUE(takeWriterLock(captured.console, lock, fake.retryClock()));
    EXPECT_EQ(captured.output(), "");
    EXPECT_TRUE(fake.sleeps.empty());
}

}  // namespace
}  // namespace docroot::testing
