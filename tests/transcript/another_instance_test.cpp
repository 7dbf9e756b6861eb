// Another instance of the tool is changing files in the same folder (the
// test holds the data folder's lock as it would): each writer asks its
// questions first, then says once that it waits, and goes on as soon as the
// lock is free; a read that finds a file missing while the other instance
// writes looks again once it is done.
#include <chrono>
#include <functional>
#include <thread>

#include "app/writer_lock.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

class AnotherInstanceTest : public TranscriptTest {
protected:
    // Runs the program while the lock is held here as `kind`; once the
    // program says that it waits, `finish` runs and the lock is let go (after
    // a minute without that, the lock is let go anyway and the comparison of
    // the output fails).
    RunResult runWhileLocked(
        os::LockKind kind, std::string_view input, const std::function<void()>& finish = [] {}) {
        fs::remove(outputFileOf(work));  // the last run's
        os::FolderLock other = lockOf(DataFolder((work / "data").string()));
        EXPECT_EQ(other.tryLock(kind), os::LockResult::Taken);
        std::thread releaser([&other, &finish, out = outputFileOf(work)] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (std::chrono::steady_clock::now() < giveUp &&
                   !(fs::exists(out) && readFile(out).find("Waiting for it to finish") != std::string::npos)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            finish();
            other.unlock();
        });
        RunResult result = run(input);
        releaser.join();
        return result;
    }
};

// The test holds the lock shared, as an instance that reads: the program's
// own reads go on, its change waits.
TEST_F(AnotherInstanceTest, EveryWriterWaitsForTheOtherAfterItsLastQuestion) {
    const std::string projectA = fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}c:/www/a"});
    const struct {
        const char* what;
        std::string input;
        std::string asked;  // what is said before the wait
        std::string done;   // and after it
    } cases[] = {
        {"add", "2\nB\nc:/www/b\n5\n", NAME_PROMPT + DIR_PROMPT, ADDED + MENU_TEXT},
        {"delete", "3\n1\n5\n", chooserList("delete", {"A"}), DELETED + MENU_TEXT},
        {"location", "4\n" + conf + "\n5\n", LOCATION_PROMPT, LOCATION_CHANGED + MENU_TEXT},
        {"switch", "1\n1\n", chooserList("switch to", {"A"}), SWITCHED},
    };
    for (const auto& c : cases) {
        writeFile(dataFile("projects.cfg"), projectA);
        const auto result = runWhileLocked(os::LockKind::Shared, c.input);
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + c.asked + LOCK_WAITING_TEXT + c.done) << c.what;
    }
    EXPECT_EQ(data("projects.cfg"), projectA);  // as written for the switch
    EXPECT_NE(readFile(conf), CONF_TEXT);
}

// While a file is being replaced, its name may be missing for an instant
// (on Windows). A read that finds it missing while another instance writes
// waits for that instance and looks again, instead of reporting it missing.
TEST_F(AnotherInstanceTest, AFileMissingWhileTheOtherWritesIsLookedForAgain) {
    const struct {
        const char* what;
        fs::path file;
    } cases[] = {
        {"the location file", dataFile("httpd.cfg")},
        {"the configuration", conf},
        {"the project file", dataFile("projects.cfg")},
    };
    for (const auto& c : cases) {
        const std::string content = readFile(c.file);
        fs::remove(c.file);
        const auto result = runWhileLocked(os::LockKind::Exclusive, "5\n", [&] { writeFile(c.file, content); });
        EXPECT_EQ(result.output, BANNER_TEXT + LOCK_WAITING_TEXT + MENU_TEXT) << c.what;
        EXPECT_EQ(result.status, 0) << c.what;
    }
}

}  // namespace
}  // namespace docroot::testing
