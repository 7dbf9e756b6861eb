// The ways back, against the real Apache layouts served through the
// stand-in manager: a dry run shows exactly what the switch then changes and
// changes nothing; an undo serves the project before again, every byte as
// it was; the status tells a restart that is pending.
#include <gtest/gtest.h>

#include "e2e/apache_layouts.h"
#include "text/text.h"
#include "text/unified_diff.h"

namespace docroot::testing {
namespace {

class WayBackTest : public ::testing::TestWithParam<ApacheLayoutKind> {
protected:
    // The layout's files a switch may change, with their content now.
    static std::vector<std::pair<fs::path, std::string>> filesOf(const ApacheLayout& layout) {
        std::vector<std::pair<fs::path, std::string>> files{{layout.conf, readFile(layout.conf)}};
        if (!layout.vhostFile.empty()) {
            files.emplace_back(layout.vhostFile, readFile(layout.vhostFile));
        }
        return files;
    }
};

// Restarts and reloads asked of the manager.
int restartsIn(const ManagerStandIn& manager) {
    const auto events = managerEvents(manager);
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [](const std::string& event) { return event == "restart" || event == "reload"; }));
}

TEST_P(WayBackTest, ADryRunShowsExactlyWhatTheSwitchThenChangesAndChangesNothing) {
    const ServedLayout served(GetParam());
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    const auto before = filesOf(served.layout);
    const int restarts = restartsIn(served.manager);

    const CommandResult dry = runWithArguments(served.work, {"switch", "project b", "--dry-run"}, env);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(
        dry.out.ends_with("The web server accepts the new configuration. Nothing was changed: this was a dry run.\n"))
        << dry.out;
    EXPECT_EQ(filesOf(served.layout), before);
    EXPECT_EQ(restartsIn(served.manager), restarts);
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.initialRoot)) << served.failureContext();

    // The diff of what the switch then did, computed here, is what the dry
    // run showed.
    const CommandResult switched = runWithArguments(served.work, {"switch", "project b"}, env);
    ASSERT_EQ(switched.status, 0) << switched.err;
    std::string expected;
    for (const auto& [path, old] : before) {
        LineReader oldReader = readerFromText(old);
        LineReader newReader = readerFromText(readFile(path));
        unifiedDiff(oldReader, newReader, path.string(), path.string(),
                    [&expected](std::string_view piece) { expected.append(piece); });
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(dry.out.substr(0, expected.size()), expected);

    // A folder that has gone: the server refuses (3), and still nothing changes.
    const fs::path projects = served.work / "data" / "projects.cfg";
    writeFile(projects,
              readFile(projects) + "{PROJECT_NAME}Gone\n{PROJECT_SRC}" + (served.temp.path / "gone").string() + "\n");
    const auto after = filesOf(served.layout);
    const CommandResult refused = runWithArguments(served.work, {"switch", "gone", "-n"}, env);
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    EXPECT_EQ(filesOf(served.layout), after);
}

TEST_P(WayBackTest, AnUndoServesTheProjectBeforeAgainWithEveryByteAsBefore) {
    const ServedLayout served(GetParam());
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    ASSERT_EQ(runWithArguments(served.work, {"switch", "project a"}, env).status, 0);
    const auto onA = filesOf(served.layout);
    ASSERT_EQ(runWithArguments(served.work, {"switch", "project b"}, env).status, 0);
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.projectB)) << served.failureContext();

    const CommandResult undone = runWithArguments(served.work, {"undo"}, env);
    EXPECT_EQ(undone.status, 0) << undone.out << undone.err;
    EXPECT_NE(undone.out.find("Service started successfully!\n"), std::string::npos) << undone.out;
    EXPECT_EQ(filesOf(served.layout), onA);
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.projectA)) << served.failureContext();
    EXPECT_EQ(served.get("/hello").body, pageOf(served.layout.projectA)) << "its .htaccess applies";

    const CommandResult history = runWithArguments(served.work, {"history"}, env);
    EXPECT_NE(history.out.find("undo    Project B -> Project A  (restarted gracefully)\n"), std::string::npos)
        << history.out;
    EXPECT_NE(history.out.find("switch  Project A -> Project B  (restarted gracefully)\n"), std::string::npos)
        << history.out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, WayBackTest, ::testing::ValuesIn(APACHE_LAYOUT_KINDS),
                         [](const auto& info) { return layoutName(info.param); });

// Right after a switch's restart nothing is pending; once httpd.conf changes
// while the server runs, the status says a restart is pending, until one.
TEST(PendingRestartTest, TheStatusTellsAChangeTheRunningServerHasNotRead) {
    const ServedLayout served(ApacheLayoutKind::Apache24Default);
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    const std::string pending = "Restart pending: the configuration changed after the server started.\n";
    ASSERT_EQ(runWithArguments(served.work, {"switch", "project a"}, env).status, 0);
    EXPECT_EQ(runWithArguments(served.work, {"status"}, env).out.find(pending), std::string::npos);

    // A change by hand after the start: the same bytes, written anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeFile(served.layout.conf, readFile(served.layout.conf));
    const CommandResult status = runWithArguments(served.work, {"status"}, env);
    EXPECT_NE(status.out.find(pending), std::string::npos) << status.out;

    ASSERT_EQ(runWithArguments(served.work, {"restart"}, env).status, 0);
    EXPECT_EQ(runWithArguments(served.work, {"status"}, env).out.find(pending), std::string::npos);
}

}  // namespace
}  // namespace docroot::testing
