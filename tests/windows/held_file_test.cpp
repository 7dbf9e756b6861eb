// httpd.conf held open by another program, as an editor may hold it: the
// tool's message is followed by the line that says why, so that a locked
// file cannot pass for a missing one. The test process is the holder.
#include <windows.h>

#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST = chooserList("switch to", {"Shop"});

class HeldFileTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop"}));
    }

    // Runs the program while the configuration is open here with `sharing`.
    RunResult runWhileHeld(DWORD sharing, std::string_view input) const {
        const HANDLE held =
            ::CreateFileA(conf.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(held, INVALID_HANDLE_VALUE);
        const RunResult result = run(input);
        ::CloseHandle(held);
        return result;
    }
};

// Readable, but it cannot be replaced while held.
TEST_F(HeldFileTest, HeldWithoutDeleteSharingTheSwitchSaysWhy) {
    const auto result = runWhileHeld(FILE_SHARE_READ | FILE_SHARE_WRITE, "1\n1\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + MENU_TEXT + SWITCH_LIST + fatal(ERROR_8) + reasonLine(conf, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

// Not even readable: not "missing", but held.
TEST_F(HeldFileTest, HeldWithoutAnySharingTheLocationSaysWhy) {
    const auto result = runWhileHeld(0, conf + "\n");
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + reasonLine(conf, ERROR_SHARING_VIOLATION) +
                                 LOCATION_PROMPT + NOT_VALID_TEXT + reasonLine(conf, ERROR_SHARING_VIOLATION) +
                                 LOCATION_PROMPT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

}  // namespace
}  // namespace docroot::testing
