// The built program killed (SIGKILL) at random moments while it replaces a
// file: afterwards the file must hold exactly its old or its new content.
//
// The moments are aimed at the window in which the program writes, flushes
// and renames: uninterrupted runs are timed first (and again every few
// kills), watching when the temporary file appears, when the target is
// replaced (its inode changes) and when the program ends. Every kill is
// logged with its delay and outcome; DOCROOT_CRASH_SEED=<seed> replays the
// same spread over the measured window.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "faults/fault_support.h"

namespace docroot::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr std::size_t CALIBRATION_RUNS = 3;
constexpr int KILLS_PER_CALIBRATION = 10;
// Short enough to see a temporary file that lives a few milliseconds, long
// enough not to take the processor from the program being timed.
constexpr auto POLL_PAUSE = std::chrono::microseconds(100);
// The share of the time between the replacement and the end that kills are
// spread over: near the end they would mostly find the program gone.
constexpr double LATE_SHARE = 0.5;

std::uint64_t crashSeed() {
    if (const char* given = std::getenv("DOCROOT_CRASH_SEED")) {
        return std::strtoull(given, nullptr, 10);
    }
    return std::random_device{}();
}

ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// One way of replacing a file, between two contents: inputs[i] makes the
// program turn contents[i] into contents[1 - i]. A scenario that cannot be
// driven back (a deleted entry) has the test write contents[0] again.
struct Scenario {
    const char* name;
    fs::path target;
    fs::path temporary;
    std::string contents[2];
    std::string inputs[2];
    bool writtenBack = false;
    int normalStatus = 0;
    int kills = 200;
    // Old and new contents both occur often enough to be asserted.
    bool assertBothOutcomes = true;
    // A second file the same run replaces, between its own two contents.
    fs::path alsoTarget{};
    std::string alsoContents[2]{};
    // After each kill another run of the program (which first mends a change
    // left half done) must leave the two files agreeing.
    bool repairAfterKill = false;
    // The command line the program runs with (none: the menus).
    std::vector<std::string> arguments{};
};

struct Window {
    double from = 0;  // the temporary file appears, ms after the start
    double replaced = 0;
    double to = 0;  // the program has ended
};

class CrashTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        seed = crashSeed();
        std::cout << "seed " << seed << " (DOCROOT_CRASH_SEED=" << seed << " replays it)\n";
    }

    // Which of the scenario's contents the target holds; -1 when it is
    // missing or holds anything else. Compared piece by piece: the files are
    // large and read after every kill.
    static int stateOf(const Scenario& s) { return stateOf(s.target, s.contents); }

    static int stateOf(const fs::path& target, const std::string (&contents)[2]) {
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        bool same[2] = {true, true};
        std::vector<char> chunk(1 << 20);
        std::size_t at = 0;
        ssize_t got = 0;
        while ((got = ::read(fd, chunk.data(), chunk.size())) > 0) {
            const auto size = static_cast<std::size_t>(got);
            for (int i = 0; i < 2; ++i) {
                same[i] = same[i] && at + size <= contents[i].size() &&
                          std::memcmp(contents[i].data() + at, chunk.data(), size) == 0;
            }
            at += size;
        }
        ::close(fd);
        for (int i = 0; i < 2; ++i) {
            if (got == 0 && same[i] && at == contents[i].size()) {
                return i;
            }
        }
        return -1;
    }

    // Brings the target into a state that the next run starts from.
    int settle(const Scenario& s, int state) {
        if (state == 1 && s.writtenBack) {
            writeFile(s.target, s.contents[0]);
            return 0;
        }
        return state;
    }

    Child start(const Scenario& s, int state) {
        writeFile(temp.path / "crash-input.txt", s.inputs[state]);
        return Child(work, temp.path / "crash-input.txt", temp.path / "crash-output.txt", s.arguments);
    }

    // An uninterrupted run from a clean data folder, timed. It must replace
    // the file as asked and end as it normally does.
    Window timedRun(const Scenario& s, int& state) {
        fs::remove(s.temporary);
        const ino_t before = inodeOf(s.target);
        Child child = start(s, state);
        Window w;
        std::optional<int> status;
        while (!(status = child.poll())) {
            std::this_thread::sleep_for(POLL_PAUSE);
            const double now = Millis(Clock::now() - child.started).count();
            if (w.from == 0 && fs::exists(s.temporary)) {
                w.from = now;
            }
            if (w.replaced == 0 && inodeOf(s.target) != before) {
                w.replaced = now;
            }
        }
        w.to = Millis(Clock::now() - child.started).count();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == s.normalStatus) << s.name;
        EXPECT_EQ(stateOf(s), 1 - state) << s.name << ": an uninterrupted run";
        state = settle(s, 1 - state);
        // A temporary file that lives too briefly to be seen: the window
        // starts at the replacement.
        if (w.from == 0 || w.from > w.replaced) {
            w.from = w.replaced;
        }
        return w;
    }

    // The median of the last few timed runs: the machine's pace drifts.
    Window calibrate(const Scenario& s, int& state, std::vector<Window>& recent) {
        while (recent.size() < CALIBRATION_RUNS) {
            recent.push_back(timedRun(s, state));
        }
        recent.erase(recent.begin());
        recent.push_back(timedRun(s, state));
        const auto median = [&recent](double Window::*field) {
            std::vector<double> values;
            for (const auto& w : recent) {
                values.push_back(w.*field);
            }
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        const Window w{median(&Window::from), median(&Window::replaced), median(&Window::to)};
        std::cout << s.name << ": temporary file after " << w.from << " ms, replaced after " << w.replaced
                  << " ms, ended after " << w.to << " ms\n";
        return w;
    }

    void killRepeatedly(const Scenario& s) {
        int state = stateOf(s);
        ASSERT_EQ(state, 0) << s.name << ": the fixture";
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> spread(0.0, 1.0);
        int oldKept = 0;
        int duringWrite = 0;  // of oldKept: the temporary file had been begun
        int newKept = 0;
        int finished = 0;
        int mixed = 0;  // kills that left two files apart before the next start
        Window w;
        std::vector<Window> recent;
        for (int kill = 0; kill < s.kills; ++kill) {
            if (kill % KILLS_PER_CALIBRATION == 0) {
                w = calibrate(s, state, recent);
            }
            // Half of the kills aim at the write, flush and rename, half at
            // what follows, so that both outcomes are seen whatever the two
            // spans' lengths. An early kill is timed from the moment its
            // temporary file appears, not from the start: what comes before
            // (loading a long project list, say) varies far more on a busy
            // machine than the write itself.
            const bool early = kill % 2 == 0;
            // An early kill starts clean, so that a temporary file found after
            // it shows that the kill came during the write; a late one starts
            // from what the kill before it left behind.
            if (early) {
                fs::remove(s.temporary);
            }
            Child child = start(s, state);
            const auto later = [](Clock::time_point from, double ms) {
                return from + std::chrono::duration_cast<Clock::duration>(Millis(ms));
            };
            Clock::time_point aim = later(child.started, w.replaced + spread(random) * LATE_SHARE * (w.to - w.replaced));
            if (early) {
                const auto giveUp = later(child.started, 4 * w.to);
                while (!fs::exists(s.temporary) && Clock::now() < giveUp && !child.ended()) {
                    std::this_thread::sleep_for(POLL_PAUSE);
                }
                aim = later(Clock::now(), spread(random) * (w.replaced - w.from));
            }
            const double delay = Millis(aim - child.started).count();
            std::this_thread::sleep_until(aim);
            ::kill(child.pid, SIGKILL);
            const int status = child.wait();
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            int after = stateOf(s);
            if (s.repairAfterKill && killed) {
                const int also = stateOf(s.alsoTarget, s.alsoContents);
                mixed += after != also ? 1 : 0;
                const CommandResult repaired = runWithArguments(work, {"history"});
                after = stateOf(s);
                ASSERT_EQ(after, stateOf(s.alsoTarget, s.alsoContents))
                    << s.name << ": kill " << kill << " (seed " << seed << ") left the files apart after a repair:\n"
                    << repaired.err;
                std::cout << s.name << ": kill " << kill << (after != also ? " left the files apart; " : "; ")
                          << "the next start: " << (repaired.err.empty() ? "nothing to do" : repaired.err);
            }
            const bool begun = early && after == state && fs::exists(s.temporary);
            const char* outcome = after == state       ? (begun ? "old, temporary file begun" : "old")
                                  : after == 1 - state ? "new"
                                                       : "BROKEN";
            std::cout << s.name << ": kill " << kill << " after " << delay << " ms: " << outcome
                      << (killed ? "" : " (the program had ended)") << "\n";
            ASSERT_NE(after, -1) << s.name << ": kill " << kill << " after " << delay << " ms (seed " << seed
                                 << ") left the file " << (fs::exists(s.target) ? "with other content" : "missing");
            if (!s.alsoTarget.empty()) {
                ASSERT_NE(stateOf(s.alsoTarget, s.alsoContents), -1)
                    << s.name << ": kill " << kill << " after " << delay << " ms (seed " << seed << ") left "
                    << s.alsoTarget << (fs::exists(s.alsoTarget) ? " with other content" : " missing");
            }
            if (!killed) {
                ++finished;
                EXPECT_EQ(after, 1 - state) << s.name << ": a run that ended replaced nothing";
            } else if (after == state) {
                ++oldKept;
                duringWrite += begun ? 1 : 0;
            } else {
                ++newKept;
            }
            state = settle(s, after);
        }
        std::cout << s.name << ": " << s.kills << " kills (seed " << seed << "): " << oldKept
                  << " before the replacement (old content; " << duringWrite
                  << " of them with the temporary file begun), " << newKept << " after it (new content), " << finished
                  << " after the program had ended\n";
        RecordProperty("old", oldKept);
        RecordProperty("old_during_write", duringWrite);
        RecordProperty("new", newKept);
        RecordProperty("ended", finished);
        if (s.repairAfterKill) {
            std::cout << s.name << ": " << mixed << " kills left the two files apart; the next start mended each\n";
            RecordProperty("apart", mixed);
        }
        if (s.assertBothOutcomes) {
            EXPECT_GE(duringWrite, 3) << s.name
                                      << ": too few kills landed between the temporary file and the replacement";
            EXPECT_GE(newKept, 3) << s.name << ": too few kills landed after the replacement";
        }
    }

    // A stand-in server program that names conf/httpd-vhosts.conf as the
    // included file of the virtual host for localhost; that file's path.
    fs::path installHostServer() const {
        const fs::path vhosts = temp.path / "conf" / "httpd-vhosts.conf";
        fs::create_directories(temp.path / "bin");
        const fs::path server = temp.path / "bin" / "httpd";
        writeFile(server, "#!/bin/sh\nfor file; do :; done\necho 'Included configuration files:'\n"
                          "echo \"  (*) $file\"\necho '    (6) " + vhosts.string() + "'\n"
                          "echo 'VirtualHost configuration:'\n"
                          "echo '*:80                   localhost (" + vhosts.string() + ":1)'\n");
        fs::permissions(server, fs::perms::owner_all);
        return vhosts;
    }

    std::uint64_t seed = 0;
};

// The virtual host for localhost with the document root `src`.
std::string vhostText(const std::string& src) {
    return fileLines({"<VirtualHost *:80>", "    ServerName localhost", "    DocumentRoot \"" + src + "\"",
                      "</VirtualHost>"});
}

// largeConfig with an Include line of `included` as its sixth line.
std::string largeConfigIncluding(const std::string& src, const fs::path& included) {
    std::string text = largeConfig(src);
    std::size_t sixth = 0;
    for (int line = 0; line < 5; ++line) {
        sixth = text.find('\n', sixth) + 1;
    }
    return text.insert(sixth, "Include \"" + included.string() + "\"" + std::string(LINE_END));
}

const std::string TWO_PROJECTS =
    fileLines({"{PROJECT_NAME}One", "{PROJECT_SRC}c:/www/one", "{PROJECT_NAME}Two", "{PROJECT_SRC}c:/www/two"});

TEST_F(CrashTest, AKilledSwitchLeavesTheOldOrTheNewConfiguration) {
    writeFile(dataFile("projects.cfg"), TWO_PROJECTS);
    Scenario s{"switch",
               conf,
               dataFile("httpd-temp.cfg"),
               {largeConfig("c:/www/one"), largeConfig("c:/www/two")},
               {"1\n2\n", "1\n1\n"}};
    s.normalStatus = 1;  // no service manager answers
    writeFile(conf, s.contents[0]);
    killRepeatedly(s);
}

// A switch that also rewrites the virtual host for localhost in an included
// file, as a stand-in server program reports it: each of the two files is
// always exactly old or new.
TEST_F(CrashTest, AKilledSwitchOfTwoFilesLeavesEachOldOrNew) {
    writeFile(dataFile("projects.cfg"), TWO_PROJECTS);
    const fs::path vhosts = installHostServer();
    Scenario s{"switch of two files",
               conf,
               dataFile("httpd-temp.cfg"),
               {largeConfigIncluding("c:/www/one", vhosts), largeConfigIncluding("c:/www/two", vhosts)},
               {"1\n2\n", "1\n1\n"}};
    s.normalStatus = 1;
    s.kills = 100;
    s.alsoTarget = vhosts;
    s.alsoContents[0] = vhostText("c:/www/one");
    s.alsoContents[1] = vhostText("c:/www/two");
    writeFile(conf, s.contents[0]);
    writeFile(vhosts, s.alsoContents[0]);
    killRepeatedly(s);
}

// Killed between the two replaces, a switch leaves its record pending; the
// next start of the program puts the file replaced back (or finds both
// replaced), so that the two files always agree afterwards.
TEST_F(CrashTest, AKilledSwitchOfTwoFilesIsMendedAtTheNextStart) {
    writeFile(dataFile("projects.cfg"), TWO_PROJECTS);
    const fs::path vhosts = installHostServer();
    // A small httpd.conf: the kills spread over little more than the
    // replaces themselves.
    const auto small = [&vhosts](const std::string& src) {
        return fileLines({"ServerRoot \"c:/wamp\"", "DocumentRoot \"" + src + "\"", "<Directory \"" + src + "\">",
                          "</Directory>", "# the virtual hosts", "Include \"" + vhosts.string() + "\""});
    };
    Scenario s{"switch of two files, mended",
               conf,
               dataFile("httpd-temp.cfg"),
               {small("c:/www/one"), small("c:/www/two")},
               {"1\n2\n", "1\n1\n"}};
    s.normalStatus = 1;
    s.kills = 100;
    s.assertBothOutcomes = false;
    s.alsoTarget = vhosts;
    s.alsoContents[0] = vhostText("c:/www/one");
    s.alsoContents[1] = vhostText("c:/www/two");
    s.repairAfterKill = true;
    writeFile(conf, s.contents[0]);
    writeFile(vhosts, s.alsoContents[0]);
    killRepeatedly(s);
}

// An undo puts the old files back as a switch puts its files in place: each
// kill leaves each file old or new, and the next run finds the two agreeing.
// Each undo undoes the one before it, so the runs go back and forth.
TEST_F(CrashTest, AKilledUndoLeavesEveryFileOldOrNew) {
    writeFile(dataFile("projects.cfg"), TWO_PROJECTS);
    const fs::path vhosts = installHostServer();
    Scenario s{"undo",
               conf,
               dataFile("httpd-temp.cfg"),
               {largeConfigIncluding("c:/www/two", vhosts), largeConfigIncluding("c:/www/one", vhosts)},
               {"", ""}};
    s.normalStatus = 4;  // no service manager answers
    s.kills = 100;
    s.alsoTarget = vhosts;
    s.alsoContents[0] = vhostText("c:/www/two");
    s.alsoContents[1] = vhostText("c:/www/one");
    s.repairAfterKill = true;
    s.arguments = {"undo"};
    // The switch to undo, from "one" to "two".
    writeFile(conf, s.contents[1]);
    writeFile(vhosts, s.alsoContents[1]);
    ASSERT_EQ(runWithArguments(work, {"switch", "two"}).status, 4);
    ASSERT_EQ(readFile(conf), s.contents[0]);
    killRepeatedly(s);
}

// The configuration on tmpfs: the new content is first copied beside it.
TEST_F(CrashTest, AKilledSwitchToAnotherFileSystemLeavesTheOldOrTheNewConfiguration) {
    const OtherFileSystemDir other(work);
    if (!other.available) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    const fs::path& dir = other.path;
    writeFile(dataFile("projects.cfg"), TWO_PROJECTS);
    Scenario s{"switch to tmpfs",
               dir / "httpd.conf",
               dataFile("httpd-temp.cfg"),
               {largeConfig("c:/www/one"), largeConfig("c:/www/two")},
               {"1\n2\n", "1\n1\n"}};
    s.normalStatus = 1;
    s.kills = 100;
    writeFile(s.target, s.contents[0]);
    writeFile(dataFile("httpd.cfg"), fileLines({s.target.string()}));
    killRepeatedly(s);
}

// Few entries with long paths: a large file, but a short list to load and show.
constexpr int ENTRIES = 1000;

std::string projectEntry(int entry, std::size_t depth = 800) {
    return fileLines({"{PROJECT_NAME}Project " + std::to_string(entry),
                      "{PROJECT_SRC}c:/www/" + std::string(depth, 'd') + "/project-" + std::to_string(entry)});
}

TEST_F(CrashTest, AKilledDeleteLeavesTheOldOrTheNewProjectFile) {
    constexpr int DELETED_ENTRY = ENTRIES / 2;
    std::string all;
    std::string remaining;
    for (int entry = 1; entry <= ENTRIES; ++entry) {
        all += projectEntry(entry);
        if (entry != DELETED_ENTRY) {
            remaining += projectEntry(entry);
        }
    }
    Scenario s{"delete",
               dataFile("projects.cfg"),
               dataFile("temp.cfg"),
               {all, remaining},
               {"3\n" + std::to_string(DELETED_ENTRY) + "\n5\n", ""}};
    s.writtenBack = true;
    writeFile(s.target, all);
    killRepeatedly(s);
}

// Adding copies the file in large pieces, much faster than deleting rewrites
// it line by line: a larger file keeps the window as wide.
TEST_F(CrashTest, AKilledAddLeavesTheOldOrTheNewProjectFile) {
    std::string all;
    for (int entry = 1; entry <= ENTRIES; ++entry) {
        all += projectEntry(entry, 8000);
    }
    Scenario s{"add",
               dataFile("projects.cfg"),
               dataFile("temp.cfg"),
               {all, all + fileLines({"", "{PROJECT_NAME}Added", "{PROJECT_SRC}c:/www/added"})},
               {"2\nAdded\nc:/www/added\n5\n", ""}};
    s.writtenBack = true;
    s.kills = 100;
    writeFile(s.target, all);
    killRepeatedly(s);
}

// The location file is tiny: its write and flush take a moment only, so
// kills before the replacement are counted, not required.
TEST_F(CrashTest, AKilledLocationChangeLeavesTheOldOrTheNewLocation) {
    const std::string other = (temp.path / "other" / "httpd.conf").string();
    fs::create_directories(temp.path / "other");
    writeFile(other, CONF_TEXT);
    Scenario s{"location",
               dataFile("httpd.cfg"),
               dataFile("httpd-out.cfg"),
               {fileLines({conf}), fileLines({other})},
               {"4\n" + other + "\n5\n", "4\n" + conf + "\n5\n"}};
    s.assertBothOutcomes = false;
    killRepeatedly(s);
}

}  // namespace
}  // namespace docroot::testing
