// Another instance of the tool is changing files in the same folder (the
// test holds the data folder's lock): each writer asks its questions first,
// then says once that it waits, and goes on as soon as the lock is free.
#include <chrono>
#include <thread>

#include "os/lock.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST = chooserList("switch to", {"A"});

using AnotherInstanceTest = TranscriptTest;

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
        {"switch", "1\n1\n", SWITCH_LIST, SWITCHED},
    };
    for (const auto& c : cases) {
        writeFile(dataFile("projects.cfg"), projectA);
        fs::remove(outputFileOf(work));  // the last run's
        os::FolderLock other((work / "data").string());
        ASSERT_EQ(other.tryLock(), os::LockResult::Taken);
        // Lets go once the program says that it waits (or after a minute,
        // when the comparison below fails anyway).
        std::thread releaser([&other, out = outputFileOf(work)] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (std::chrono::steady_clock::now() < giveUp &&
                   !(fs::exists(out) && readFile(out).find("Waiting for it to finish") != std::string::npos)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            other.unlock();
        });
        const auto result = run(c.input);
        releaser.join();
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + c.asked + LOCK_WAITING_TEXT + c.done) << c.what;
    }
    EXPECT_EQ(data("projects.cfg"), projectA);  // as written for the switch
    EXPECT_NE(readFile(conf), CONF_TEXT);
}

}  // namespace
}  // namespace docroot::testing
