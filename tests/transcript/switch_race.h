// Two instances of the built program started in one folder a few
// milliseconds apart, both switching one large configuration, to projects
// whose paths differ in length: what they must leave behind and say. One
// writer at a time: the configuration ends as exactly one of the two
// results, both switches are reported as done, and the one that waited for
// the other went second, so its result is the one that stays. Each platform
// starts the instances its own way.
#pragma once

#include <iostream>

#include "transcript/transcript.h"

namespace docroot::testing {

class SwitchRace {
public:
    static inline const std::string SHORT_SRC = "c:/www/a";
    static inline const std::string LONG_SRC = "c:/www/" + std::string(100, 'l') + "/project";
    // Instance i switches to results[i].
    static inline const std::string INPUTS[2] = {"1\n1\n", "1\n2\n"};

    SwitchRace(const fs::path& projectFile, std::size_t configSize)
        : original(largeConfig("c:/www/old", configSize)),
          results{replaceAll(original, "\"c:/www/old\"", "\"" + SHORT_SRC + "\""),
                  replaceAll(original, "\"c:/www/old\"", "\"" + LONG_SRC + "\"")} {
        writeFile(projectFile, fileLines({"{PROJECT_NAME}Short", "{PROJECT_SRC}" + SHORT_SRC, "{PROJECT_NAME}Long",
                                          "{PROJECT_SRC}" + LONG_SRC}));
    }

    // Judges one run from what each instance said and the configuration left.
    void judge(const std::string (&said)[2], const std::string& now) {
        bool waited[2] = {};
        for (int i = 0; i < 2; ++i) {
            waited[i] = said[i] == waitedBefore_ || said[i] == waitedAtStart_;
            waitedAtStart += said[i] == waitedAtStart_ ? 1 : 0;
            EXPECT_TRUE(said[i] == done_ || waited[i]) << "instance " << i << " said:\n" << said[i];
        }
        const int stayed = now == results[0] ? 0 : now == results[1] ? 1 : -1;
        ASSERT_NE(stayed, -1) << "the configuration is neither result (" << now.size() << " bytes)";
        EXPECT_FALSE(waited[0] && waited[1]);
        if (waited[0] || waited[1]) {
            ++overlapping;
            EXPECT_TRUE(waited[stayed]) << "the instance that waited did not switch last";
        }
        ++runs;
    }

    // Otherwise the runs hardly tested the race at all.
    void expectEnoughOverlaps() const {
        std::cout << overlapping << " of " << runs << " runs overlapped (one instance waited for the other; "
                  << waitedAtStart << " of them at the start)\n";
        EXPECT_GE(overlapping, runs / 4);
    }

    const std::string original;
    const std::string results[2];
    int overlapping = 0;
    int waitedAtStart = 0;
    int runs = 0;

private:
    const std::string list_ = chooserList("switch to", {"Short", "Long"});
    const std::string done_ = BANNER_TEXT + MENU_TEXT + list_ + SWITCHED;
    // Waiting for the other's switch before its own, or, where its first look
    // at the configuration met the other's replacement, at the start.
    const std::string waitedBefore_ = BANNER_TEXT + MENU_TEXT + list_ + LOCK_WAITING_TEXT + SWITCHED;
    const std::string waitedAtStart_ = BANNER_TEXT + LOCK_WAITING_TEXT + MENU_TEXT + list_ + SWITCHED;
};

}  // namespace docroot::testing
