// Two instances of the built program started in one folder a few
// milliseconds apart, both switching one large configuration, to projects
// whose paths differ in length. One writer at a time: the configuration ends
// as exactly one of the two results, both switches are reported as done, and
// the one that waited for the other went second, so its result is the one
// that stays.
#include <chrono>
#include <iostream>
#include <thread>

#include "faults/fault_support.h"

namespace docroot::testing {
namespace {

// Large enough that one switch takes far longer than the offsets between
// the two starts.
constexpr std::size_t CONFIG_SIZE = 16u << 20;
constexpr int MAX_OFFSET_MS = 30;
constexpr int OFFSET_STEP_MS = 3;

const std::string SHORT_SRC = "c:/www/a";
const std::string LONG_SRC = "c:/www/" + std::string(100, 'l') + "/project";
const std::string LIST = chooserList("switch to", {"Short", "Long"});

class RaceTest : public TranscriptTest {};

TEST_F(RaceTest, TwoInstancesSwitchingAtOnceLeaveOneWholeResult) {
    writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Short", "{PROJECT_SRC}" + SHORT_SRC,
                                                   "{PROJECT_NAME}Long", "{PROJECT_SRC}" + LONG_SRC}));
    const std::string original = largeConfig("c:/www/old", CONFIG_SIZE);
    const std::string results[2] = {replaceAll(original, "\"c:/www/old\"", "\"" + SHORT_SRC + "\""),
                                    replaceAll(original, "\"c:/www/old\"", "\"" + LONG_SRC + "\"")};
    const std::string inputs[2] = {"1\n1\n", "1\n2\n"};
    const std::string done = BANNER_TEXT + MENU_TEXT + LIST + SWITCHED;
    // Waiting for the other's switch before its own, or, where its first
    // look at the configuration met the other's replacement, at the start.
    const std::string waited[2] = {BANNER_TEXT + MENU_TEXT + LIST + LOCK_WAITING_TEXT + SWITCHED,
                                   BANNER_TEXT + LOCK_WAITING_TEXT + MENU_TEXT + LIST + SWITCHED};
    for (int i = 0; i < 2; ++i) {
        writeFile(temp.path / ("input-" + std::to_string(i)), inputs[i]);
    }

    int overlapping = 0;
    int waitedAtStart = 0;
    int runs = 0;
    for (int offset = 0; offset <= MAX_OFFSET_MS; offset += OFFSET_STEP_MS) {
        for (const int first : {0, 1}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " ms, " + (first == 0 ? "short" : "long") + " first");
            writeFile(conf, original);
            std::optional<Child> children[2];
            const auto output = [this](int i) { return temp.path / ("output-" + std::to_string(i)); };
            const auto start = [&](int i) {
                children[i].emplace(work, temp.path / ("input-" + std::to_string(i)), output(i));
            };
            start(first);
            std::this_thread::sleep_for(std::chrono::milliseconds(offset));
            start(1 - first);
            bool said[2] = {};
            for (int i = 0; i < 2; ++i) {
                const int status = children[i]->wait();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << i;  // no service manager answers
                const std::string text = readFile(output(i));
                said[i] = text == waited[0] || text == waited[1];
                waitedAtStart += text == waited[1] ? 1 : 0;
                EXPECT_TRUE(text == done || said[i]) << "instance " << i << " said:\n" << text;
            }
            const std::string now = readFile(conf);
            const int stayed = now == results[0] ? 0 : now == results[1] ? 1 : -1;
            ASSERT_NE(stayed, -1) << "the configuration is neither result (" << now.size() << " bytes)";
            EXPECT_FALSE(said[0] && said[1]);
            if (said[0] || said[1]) {
                ++overlapping;
                EXPECT_TRUE(said[stayed]) << "the instance that waited did not switch last";
            }
            EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
            ++runs;
        }
    }
    std::cout << overlapping << " of " << runs << " runs overlapped (one instance waited for the other; "
              << waitedAtStart << " of them at the start)\n";
    RecordProperty("overlapping", overlapping);
    // Otherwise the runs hardly tested the race at all.
    EXPECT_GE(overlapping, runs / 4);
}

}  // namespace
}  // namespace docroot::testing
