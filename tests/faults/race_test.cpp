// Two instances of the built program racing to switch (see
// transcript/switch_race.h).
#include <chrono>
#include <optional>
#include <thread>

#include "faults/fault_support.h"
#include "transcript/switch_race.h"

namespace docroot::testing {
namespace {

// Large enough that one switch takes far longer than the offsets between
// the two starts.
constexpr std::size_t CONFIG_SIZE = 16u << 20;
constexpr int MAX_OFFSET_MS = 30;
constexpr int OFFSET_STEP_MS = 3;

class RaceTest : public TranscriptTest {};

TEST_F(RaceTest, TwoInstancesSwitchingAtOnceLeaveOneWholeResult) {
    SwitchRace race(dataFile("projects.cfg"), CONFIG_SIZE);
    const auto input = [this](int i) { return temp.path / ("input-" + std::to_string(i)); };
    const auto output = [this](int i) { return temp.path / ("output-" + std::to_string(i)); };
    for (int i = 0; i < 2; ++i) {
        writeFile(input(i), SwitchRace::INPUTS[i]);
    }
    for (int offset = 0; offset <= MAX_OFFSET_MS; offset += OFFSET_STEP_MS) {
        for (const int first : {0, 1}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " ms, " + (first == 0 ? "short" : "long") + " first");
            writeFile(conf, race.original);
            std::optional<Child> children[2];
            children[first].emplace(work, input(first), output(first));
            std::this_thread::sleep_for(std::chrono::milliseconds(offset));
            children[1 - first].emplace(work, input(1 - first), output(1 - first));
            std::string said[2];
            for (int i = 0; i < 2; ++i) {
                const int status = children[i]->wait();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << i;  // no service manager answers
                said[i] = readFile(output(i));
            }
            race.judge(said, readFile(conf));
            EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
        }
    }
    RecordProperty("overlapping", race.overlapping);
    race.expectEnoughOverlaps();
}

}  // namespace
}  // namespace docroot::testing
