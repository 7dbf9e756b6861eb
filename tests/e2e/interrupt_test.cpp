// Ctrl-C, SIGTERM and a hang-up sent to the built program in the middle of
// a switch, against the stand-in manager with a slow stop and a slow start:
// the switch is never cut in half. The configuration is replaced whole, the
// service comes back up, nothing temporary is left, and the program ends
// with 128 + the signal, saying why.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "e2e/e2e_support.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds POLL{5};
constexpr milliseconds LIMIT{30000};

const std::string INTERRUPTED_TAIL =
    "\nRestarting WAMP Service, please wait...\n"
    "Service start requested; not waiting for it to run.\n"
    "\nInterrupted: the tool ends now that the change under way is complete.\n";

enum class Moment {
    Rewriting,    // the new configuration is being written
    StopPending,  // the service has been asked to restart and is still stopping
    ComingUp,     // the service is starting again
};

struct InterruptCase {
    const char* name;
    int signal;
    Moment moment;
    bool commandLine = false;  // `switch shop` rather than the menu
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

bool logged(const ManagerStandIn& manager, const std::string& event) {
    const auto events = managerEvents(manager);
    return std::find(events.begin(), events.end(), event) != events.end();
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {
protected:
    void SetUp() override {
        work = temp.path / "work";
        fs::create_directories(work / "data");
        fs::create_directories(temp.path / "conf");
        conf = temp.path / "conf" / "httpd.conf";
        // Large enough that the rewrite takes a while to write; the two
        // folders' names are as long, so the files have the same lines.
        oldConf = largeConfig("/srv/blog", 32u << 20);
        newConf = largeConfig("/srv/shop", 32u << 20);
        writeFile(conf, oldConf);
        writeFile(work / "data" / "httpd.cfg", conf.string() + "\n");
        writeFile(work / "data" / "projects.cfg", "{PROJECT_NAME} shop\n{PROJECT_SRC} /srv/shop\n");
        writeFile(temp.path / "input.txt", "1\n1\n5\n");
        startPrivateBus(bus, temp.path);
    }

    // The names in `dir`, but for the history that a switch keeps in the
    // data folder.
    std::vector<fs::path> filesIn(const fs::path& dir) const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename() != "history") {
                names.push_back(entry.path().filename());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedTempDir temp;
    fs::path work;
    fs::path conf;
    std::string oldConf;
    std::string newConf;
    PrivateBus bus;
};

TEST_P(InterruptTest, ASwitchRunsToItsEndAndTheServiceRunsAfterwards) {
    const InterruptCase& c = GetParam();
    ManagerStandIn manager;
    startManagerStandIn(manager, bus, temp.path, {"--queue-ms", "300", "--stop-ms", "1500", "--start-ms", "1500"});
    const std::vector<fs::path> dataBefore = filesIn(work / "data");
    const std::vector<fs::path> confBefore = filesIn(temp.path / "conf");

    const fs::path output = temp.path / "output.txt";
    ChildProcess tool;
    std::vector<std::string> argv{DOCROOT_SWITCH_EXE};
    if (c.commandLine) {
        argv.insert(argv.end(), {"switch", "shop"});
    }
    spawnProcess(tool, argv, {work, temp.path / "input.txt", output, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address}});
    const bool reached = waitUntil(
        [&] {
            switch (c.moment) {
                case Moment::Rewriting:
                    return fs::exists(work / "data" / "httpd-temp.cfg");
                case Moment::StopPending:
                    return logged(manager, "restart");
                case Moment::ComingUp:
                    return logged(manager, "starting");
            }
            return false;
        },
        LIMIT, POLL);
    ASSERT_TRUE(reached) << readFile(output);
    // The moment is still on: the service has not come back yet.
    ASSERT_FALSE(logged(manager, "restart") && managerEvents(manager).back() == "started");
    ::kill(tool.pid, c.signal);

    int waitStatus = 0;
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(tool.pid, &waitStatus, WNOHANG) == tool.pid; }, LIMIT, POLL));
    tool.pid = -1;
    EXPECT_TRUE(WIFEXITED(waitStatus)) << "ended by signal " << WTERMSIG(waitStatus);
    EXPECT_EQ(WEXITSTATUS(waitStatus), 128 + c.signal);
    const std::string said = readFile(output);
    if (c.commandLine) {
        // Results and errors are two streams here, in one file.
        for (const char* line : {"HTTPD Modified! Project switched.\nSwitched: /srv/blog -> shop\n"
                                 "Restarting WAMP Service, please wait...\n"
                                 "Service start requested; not waiting for it to run.\n",
                                 "Interrupted: the tool ends now that the change under way is complete.\n"}) {
            EXPECT_NE(said.find(line), std::string::npos) << said;
        }
    } else {
        EXPECT_NE(said.find("\nHTTPD Modified! Project switched.\n"), std::string::npos) << said;
        EXPECT_TRUE(said.ends_with(INTERRUPTED_TAIL)) << said;
    }

    EXPECT_TRUE(readFile(conf) == newConf) << "httpd.conf is not the rewritten configuration";
    EXPECT_EQ(filesIn(work / "data"), dataBefore);
    EXPECT_EQ(filesIn(temp.path / "conf"), confBefore);
    // The restart job goes on without the tool.
    EXPECT_TRUE(waitUntil([&] { return managerEvents(manager).back() == "started"; }, LIMIT, POLL));
    const auto events = managerEvents(manager);
    EXPECT_EQ(std::count(events.begin(), events.end(), "restart"), 1);
}

// With the localhost virtual host in a second file, the server checks copies
// of the including files; they are gone before the restart begins, so that
// a process ended during the restart (a closed console window on Windows)
// leaves none behind.
TEST_F(InterruptTest, NoCheckCopyIsLeftOnceTheRestartHasBegun) {
    const fs::path vhosts = temp.path / "conf" / "httpd-vhosts.conf";
    const auto vhostText = [](const std::string& src) {
        return "<VirtualHost *:80>\n    ServerName localhost\n    DocumentRoot \"" + src + "\"\n</VirtualHost>\n";
    };
    writeFile(vhosts, vhostText("/srv/blog"));
    const auto confText = [&vhosts](const std::string& src) {
        return "DocumentRoot \"" + src + "\"\n<Directory \"" + src + "\">\n</Directory>\nInclude \"" + vhosts.string() +
               "\"\n";
    };
    writeFile(conf, confText("/srv/blog"));
    fs::create_directories(temp.path / "bin");
    const fs::path server = temp.path / "bin" / "httpd";
    writeFile(server,
              "#!/bin/sh\nfor file; do :; done\necho 'Included configuration files:'\necho \"  (*) $file\"\n"
              "echo '    (4) " +
                  vhosts.string() +
                  "'\necho 'VirtualHost configuration:'\n"
                  "echo '*:80                   localhost (" +
                  vhosts.string() + ":1)'\n");
    fs::permissions(server, fs::perms::owner_all);
    ManagerStandIn manager;
    startManagerStandIn(manager, bus, temp.path, {"--queue-ms", "300", "--stop-ms", "1500"});
    const std::vector<fs::path> dataBefore = filesIn(work / "data");

    ChildProcess tool;
    spawnProcess(tool, {DOCROOT_SWITCH_EXE},
                 {work, temp.path / "input.txt", temp.path / "output.txt", {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address}});
    ASSERT_TRUE(waitUntil([&] { return logged(manager, "restart"); }, LIMIT, POLL))
        << readFile(temp.path / "output.txt");
    ::kill(tool.pid, SIGKILL);
    waitForExit(tool, LIMIT);

    EXPECT_EQ(filesIn(work / "data"), dataBefore);
    EXPECT_EQ(readFile(vhosts), vhostText("/srv/shop"));
    EXPECT_EQ(readFile(conf), confText("/srv/shop"));
}

// A tool killed during its restart leaves the record of a restart that did
// not finish. Where the service is stopped afterwards (here the restart job
// went on and its start failed, with no one to tell), the status says so,
// and so does the history.
TEST_F(InterruptTest, TheStatusTellsARestartCutShort) {
    ManagerStandIn manager;
    startManagerStandIn(manager, bus, temp.path, {"--queue-ms", "300", "--stop-ms", "1500", "--start-fails"});
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address};
    ChildProcess tool;
    spawnProcess(tool, {DOCROOT_SWITCH_EXE, "switch", "shop"}, {work, "/dev/null", temp.path / "output.txt", env});
    ASSERT_TRUE(waitUntil([&] { return logged(manager, "restart"); }, LIMIT, POLL))
        << readFile(temp.path / "output.txt");
    ::kill(tool.pid, SIGKILL);
    waitForExit(tool, LIMIT);
    ASSERT_TRUE(waitUntil([&] { return managerEvents(manager).back() == "start failed"; }, LIMIT, POLL));

    const std::string cutShort = "The last switch did not finish its restart: the service is stopped.\n";
    const CommandResult status = runWithArguments(work, {"status"}, env);
    EXPECT_TRUE(status.out.ends_with("Service wampapache: stopped\n" + cutShort)) << status.out;
    EXPECT_EQ(status.status, 0);
    const CommandResult history = runWithArguments(work, {"history"}, env);
    EXPECT_NE(history.out.find("-> shop  (restart cut short)\n"), std::string::npos) << history.out;

    // Once a switch's restart has told its end, the status tells the state alone.
    const CommandResult again = runWithArguments(work, {"undo"}, env);
    EXPECT_EQ(again.status, 4) << again.out << again.err;
    EXPECT_EQ(runWithArguments(work, {"status"}, env).out.find(cutShort), std::string::npos);
}

const InterruptCase CASES[] = {
    {"CtrlCWhileRewriting", SIGINT, Moment::Rewriting},
    {"TermWhileRewriting", SIGTERM, Moment::Rewriting},
    {"HangUpWhileRewriting", SIGHUP, Moment::Rewriting},
    {"CtrlCWhileStopping", SIGINT, Moment::StopPending},
    {"TermWhileStopping", SIGTERM, Moment::StopPending},
    {"HangUpWhileStopping", SIGHUP, Moment::StopPending},
    {"CtrlCWhileComingUp", SIGINT, Moment::ComingUp},
    {"TermWhileComingUp", SIGTERM, Moment::ComingUp},
    {"HangUpWhileComingUp", SIGHUP, Moment::ComingUp},
    {"CommandLineCtrlCWhileRewriting", SIGINT, Moment::Rewriting, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, InterruptTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

}  // namespace
}  // namespace docroot::testing
