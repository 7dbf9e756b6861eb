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
    os::FolderLock first(dir.path.string());
    os::FolderLock second(dir.path.string());
    EXPECT_EQ(first.tryLock(), os::LockResult::Taken);
    EXPECT_EQ(first.tryLock(), os::LockResult::Taken);
    EXPECT_EQ(second.tryLock(), os::LockResult::Busy);
    first.unlock();
    EXPECT_EQ(second.tryLock(), os::LockResult::Taken);
    EXPECT_EQ(first.tryLock(), os::LockResult::Busy);

    os::FolderLock nowhere((dir.path / "missing").string());
    EXPECT_EQ(nowhere.tryLock(), os::LockResult::Unavailable);
    EXPECT_FALSE(nowhere.held());
}

TEST(TakeWriterLock, WaitsForTheOtherHolderUpToTheLimit) {
    constexpr int LIMIT_PAUSES = static_cast<int>(LOCK_WAIT_LIMIT / LOCK_RETRY_PAUSE);
    const struct {
        const char* what;
        int releasedAfterPauses;  // -1: never
        bool taken;
        std::string said;
        int pauses;
    } cases[] = {
        {"free", 0, true, "", 0},
        {"released after one pause", 1, true, LOCK_WAITING_TEXT, 1},
        {"released for the last attempt", LIMIT_PAUSES, true, LOCK_WAITING_TEXT, LIMIT_PAUSES},
        {"held beyond the limit", -1, false, LOCK_WAITING_TEXT + LOCK_GAVE_UP_TEXT, LIMIT_PAUSES},
    };
    for (const auto& c : cases) {
        ScopedTempDir dir;
        os::FolderLock other(dir.path.string());
        if (c.releasedAfterPauses != 0) {
            ASSERT_EQ(other.tryLock(), os::LockResult::Taken);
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
        os::FolderLock lock(dir.path.string());

        EXPECT_EQ(takeWriterLock(captured.console, lock, clock), c.taken) << c.what;
        EXPECT_EQ(captured.output(), c.said) << c.what;
        EXPECT_EQ(fake.sleeps, std::vector<std::chrono::milliseconds>(c.pauses, LOCK_RETRY_PAUSE)) << c.what;
        EXPECT_EQ(lock.held(), c.taken) << c.what;
        if (c.taken) {
            os::FolderLock third(dir.path.string());
            EXPECT_EQ(third.tryLock(), os::LockResult::Busy) << c.what;
        }
    }
}

// A folder that cannot be locked at all does not stop the operation: it
// meets whatever the folder holds, as it would alone.
TEST(TakeWriterLock, GoesOnWhereTheFolderCannotBeLocked) {
    ScopedTempDir dir;
    FakeClock fake;
    CapturedConsole captured("");
    os::FolderLock lock((dir.path / "missing").string());
    EXPECT_TRUE(takeWriterLock(captured.console, lock, fake.retryClock()));
    EXPECT_EQ(captured.output(), "");
    EXPECT_TRUE(fake.sleeps.empty());
}

}  // namespace
}  // namespace docroot::testing
