// The systemd backend of the built program, switching through option 1
// against the stand-in manager in the situations a real systemd presents.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "apache/service_command.h"
#include "e2e/apache_layouts.h"
#include "e2e/e2e_support.h"
#include "os/service_manager.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;

const std::string RESTARTING = "\nRestarting WAMP Service, please wait...\n";
const std::string MENU_START = "\nPlease choose an option:\n";
const std::string STARTED = "Service started successfully!\n";
const std::string NOT_STARTED = "\nUnable to start service. You will need to do so manually. [Error #SCP-2]\n";
const std::string NOT_OPENED = "Fatal Error: Unable to open service.\n";
const std::string STOPPED_AGAIN =
    "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";
// Then the log's path and what it says.
const std::string ERROR_LOG = "The web server's error log ";
const std::string DISABLED =
    "\nThe service wampapache is disabled, so it was left as it is: the new configuration applies once it is enabled "
    "and started.\n";

struct BackendCase {
    const char* name;
    std::vector<std::string> managerOptions;
    // What follows the restart message: the rest of the output for a fatal
    // end, else the text before the menu comes back.
    std::string afterRestart;
    int status;
    // The stand-in's log, from its own start of the unit on; an entry ending in '+' stands for one or more
    // repetitions of that line.
    std::vector<std::string> events;
    milliseconds atLeast{0};
    milliseconds below{30000};
};

void PrintTo(const BackendCase& c, std::ostream* out) { *out << c.name; }

bool eventsMatch(const std::vector<std::string>& expected, const std::vector<std::string>& seen) {
    std::size_t at = 0;
    for (const auto& entry : expected) {
        const bool repeated = !entry.empty() && entry.back() == '+';
        const std::string line = repeated ? entry.substr(0, entry.size() - 1) : entry;
        if (at >= seen.size() || seen[at] != line) {
            return false;
        }
        for (++at; repeated && at < seen.size() && seen[at] == line; ++at) {
        }
    }
    return at == seen.size();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += "  " + line + "\n";
    }
    return text;
}

const BackendCase CASES[] = {
    // One restart job: systemd finishes it even if the tool is ended half way.
    {"RunningService", {}, STARTED + MENU_START, 0, {"started", "restart", "stopped", "started"}},
    {"AlreadyStopped", {"--inactive"}, STARTED + MENU_START, 0, {"restart", "started"}},
    {"StopQueuedThenSlow",
     {"--queue-ms", "300", "--stop-ms", "700"},
     STARTED + MENU_START,
     0,
     {"started", "restart", "stopped", "started"},
     milliseconds{1000}},
    // An irreversible job still queued: restarts are refused as destructive
    // until it is done.
    {"IrreversibleJobPending",
     {"--busy-ms", "800"},
     STARTED + MENU_START,
     0,
     {"started", "restart refused: busy+", "restart", "stopped", "started"},
     milliseconds{800}},
    // A masked unit (systemd's disabled service) would refuse the start: it
    // is left running as it is.
    {"MaskedUnit",
     {"--load-state", "masked", "--start-error", "org.freedesktop.systemd1.UnitMasked"},
     DISABLED + MENU_START,
     0,
     {"started"}},
    // A refusal for good comes at once, not after the minute a busy unit may
    // take.
    {"StartRefused",
     {"--start-error", "org.freedesktop.systemd1.UnitMasked"},
     NOT_STARTED + MENU_START,
     0,
     {"started", "restart refused: org.freedesktop.systemd1.UnitMasked"}},
    // Success is reported once the unit is active, not when the job is
    // accepted; a unit that fails while coming up is reported as such.
    {"SlowStart",
     {"--start-ms", "600"},
     STARTED + MENU_START,
     0,
     {"started", "restart", "stopped", "starting", "started"},
     milliseconds{600}},
    {"FailsWhileComingUp",
     {"--start-ms", "300", "--start-fails"},
     STOPPED_AGAIN + ERROR_LOG,
     0,
     {"started", "restart", "stopped", "starting", "start failed"},
     milliseconds{300}},
    {"FailsAtOnce",
     {"--start-fails"},
     STOPPED_AGAIN + ERROR_LOG,
     0,
     {"started", "restart", "stopped", "start failed"}},
    // Without a readable state the accepted job has to stand for success.
    {"StateUnreadable",
     {"--start-fails", "--hide-active-state"},
     STARTED + MENU_START,
     0,
     {"started", "restart", "stopped", "start failed"}},
    // A unit with a reload command is reloaded; where the command fails the
    // unit runs on with its old configuration, and one restart job follows,
    // as it does for a unit that is not active.
    {"Reloads", {"--exec-reload", "/bin/true"}, STARTED + MENU_START, 0, {"started", "reload", "reloaded"}},
    {"ReloadFails",
     {"--exec-reload", "/bin/false"},
     STARTED + MENU_START,
     0,
     {"started", "reload", "wampapache: reload failed: exited 1", "restart", "stopped", "started"}},
    {"InactiveWithAReloadCommand", {"--inactive", "--exec-reload", "/bin/true"}, STARTED + MENU_START, 0,
     {"restart", "started"}},
    // The 64-bit installs name the service wampapache64; it is used only
    // where no wampapache exists.
    {"OnlyTheSixtyFourBitUnit", {"--unit", "wampapache64"}, STARTED + MENU_START, 0,
     {"started", "restart", "stopped", "started"}},
    {"BothUnits", {"--other-unit", "wampapache64"}, STARTED + MENU_START, 0,
     {"started", "restart", "stopped", "started"}},
    {"BothUnitsTheOtherIsWampapache", {"--unit", "wampapache64", "--other-unit", "wampapache"}, STARTED + MENU_START, 0,
     {"started", "other: restart"}},
    {"NeitherUnit", {"--unit", "httpd"}, NOT_OPENED, 1, {"started"}},
    {"UnitNotFound", {"--load-state", "not-found"}, NOT_OPENED, 1, {"started"}},
    {"UnitReadRefused", {"--reads-refused"}, NOT_OPENED, 1, {"started"}},
};

class ServiceBackendTest : public ::testing::TestWithParam<BackendCase> {
protected:
    void SetUp() override {
        work = temp.path / "work";
        fs::create_directories(work / "data");
        const fs::path conf = temp.path / "httpd.conf";
        writeFile(conf, "DocumentRoot \"/srv/old\"\n<Directory \"/srv/old\">\n</Directory>\n");
        writeFile(work / "data" / "httpd.cfg", conf.string() + "\n");
        writeFile(work / "data" / "projects.cfg", "{PROJECT_NAME} shop\n{PROJECT_SRC} /srv/shop\n");
        startPrivateBus(bus, temp.path);
    }

    ScopedTempDir temp;
    fs::path work;
    PrivateBus bus;
};

TEST_P(ServiceBackendTest, SwitchRestartsThroughTheManager) {
    const BackendCase& c = GetParam();
    ManagerStandIn manager;
    startManagerStandIn(manager, bus, temp.path, c.managerOptions);

    const ToolRun run = runTool(work, "1\n1\n5\n", bus.address);

    EXPECT_EQ(run.status, c.status);
    const auto restart = run.output.find(RESTARTING);
    ASSERT_NE(restart, std::string::npos) << run.output;
    const std::string after = run.output.substr(restart + RESTARTING.size());
    if (c.status == 0) {
        EXPECT_EQ(after.substr(0, c.afterRestart.size()), c.afterRestart) << run.output;
    } else {
        EXPECT_EQ(after, c.afterRestart) << run.output;
    }
    const auto events = managerEvents(manager);
    EXPECT_TRUE(eventsMatch(c.events, events)) << "expected:\n" << joined(c.events) << "seen:\n" << joined(events);
    EXPECT_GE(run.elapsed, c.atLeast);
    EXPECT_LT(run.elapsed, c.below);
}

// The command line's status names the service a switch would restart, and
// why that one where both exist.
TEST_F(ServiceBackendTest, StatusReportsTheServiceFound) {
    const struct {
        std::vector<std::string> options;
        std::string line;
    } cases[] = {
        {{"--unit", "wampapache64"}, "Service wampapache64: running\n"},
        {{"--unit", "wampapache64", "--inactive", "--other-unit", "wampapache"},
         "Service wampapache: running (chosen over wampapache64: it is the one running)\n"},
        {{"--unit", "wampapache64", "--other-unit", "wampapache"},
         "Service wampapache: running (chosen over wampapache64: neither the stored httpd.conf nor their states tell "
         "them apart)\n"},
        {{"--unit", "httpd"}, "Service wampapache: unknown\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedTempDir own;
        PrivateBus ownBus;
        startPrivateBus(ownBus, own.path);
        ManagerStandIn manager;
        startManagerStandIn(manager, ownBus, own.path, c.options);
        const CommandResult run = runWithArguments(work, {"status"}, {"DBUS_SYSTEM_BUS_ADDRESS=" + ownBus.address});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.ends_with(c.line)) << run.out;
    }
}

TEST_F(ServiceBackendTest, NoManagerOnTheBusCannotOpenTheService) {
    const ToolRun run = runTool(work, "1\n1\n5\n", bus.address);

    EXPECT_EQ(run.status, 1);
    const std::string tail = RESTARTING + NOT_OPENED;
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

// Two server trees, the service running the one the stored location does
// not name: the unit's ExecStart tells the tool which httpd.conf it runs.
class ServiceConfTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = temp.path / "work";
        fs::create_directories(work / "data");
        for (const auto& conf : {stored, running}) {
            fs::create_directories(conf.parent_path());
            writeFile(conf, CONF);
        }
        writeFile(work / "data" / "httpd.cfg", stored.string() + "\n");
        writeFile(work / "data" / "projects.cfg", "{PROJECT_NAME} shop\n{PROJECT_SRC} /srv/shop\n");
        startPrivateBus(bus, temp.path);
    }

    // The unit runs `conf`, with the other options given.
    void serve(const fs::path& conf, std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--exec-start", "/usr/sbin/apache2", "--exec-start", "-f", "--exec-start",
                                       conf.string(), "--exec-start", "-k", "--exec-start", "start"});
        startManagerStandIn(manager, bus, temp.path, options);
    }

    static inline const std::string CONF = "DocumentRoot \"/srv/old\"\n<Directory \"/srv/old\">\n</Directory>\n";
    static inline const std::string SHOP = "DocumentRoot \"/srv/shop\"\n<Directory \"/srv/shop\">\n</Directory>\n";

    ScopedTempDir temp;
    fs::path work;
    fs::path stored = temp.path / "apache2.4.1" / "conf" / "httpd.conf";
    fs::path running = temp.path / "apache2.4.2" / "conf" / "httpd.conf";
    PrivateBus bus;
    ManagerStandIn manager;
};

TEST_F(ServiceConfTest, TheMenuAsksWhetherToSwitchTheOneTheServiceRuns) {
    serve(running);
    const std::string told = "\nThe service wampapache runs " + running.string() + ", not " + stored.string() +
                             ".\nSwitch that one instead, and store it? (y/n) ";
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        writeFile(stored, CONF);
        writeFile(running, CONF);
        writeFile(work / "data" / "httpd.cfg", stored.string() + "\n");
        // An answer that is neither is asked again.
        const ToolRun run = runTool(work, std::string("1\n1\nmaybe\n") + (yes ? "Y" : "n") + "\n5\n", bus.address);
        EXPECT_EQ(run.status, 0);
        const std::string switched = "\nHTTPD Modified! Project switched.\n" + RESTARTING + STARTED;
        EXPECT_NE(run.output.find(told + told.substr(told.rfind('\n') + 1) +
                                  (yes ? "\nHTTPD File Location Changed!\n" : "") + switched),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(readFile(running), yes ? SHOP : CONF);
        EXPECT_EQ(readFile(stored), yes ? CONF : SHOP);
        EXPECT_EQ(readFile(work / "data" / "httpd.cfg"), (yes ? running : stored).string() + "\n");
    }
    EXPECT_TRUE(eventsMatch({"started", "restart", "stopped", "started", "restart", "stopped", "started"},
                            managerEvents(manager)));
}

TEST_F(ServiceConfTest, TheCommandLineSwitchesNothingAndTheStatusShowsBoth) {
    serve(running);
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address};
    const CommandResult switched = runWithArguments(work, {"switch", "shop"}, env);
    EXPECT_EQ(switched.out, "");
    EXPECT_EQ(switched.err,
              "The service wampapache runs " + running.string() + ", not " + stored.string() +
                  ".\nNothing was switched. To switch that one, store it first: docroot-switch location " +
                  running.string() + "\n");
    EXPECT_EQ(switched.status, 1);
    EXPECT_EQ(readFile(stored), CONF);
    EXPECT_EQ(readFile(running), CONF);
    EXPECT_TRUE(eventsMatch({"started"}, managerEvents(manager)));

    const CommandResult status = runWithArguments(work, {"status"}, env);
    EXPECT_EQ(status.out, "httpd.conf: " + stored.string() +
                              "\nDocumentRoot: /srv/old\nService wampapache: running\nhttpd.conf of the service "
                              "wampapache: " +
                              running.string() + " (not the stored one)\n");
}

// On a first start, with no location stored, the service's own httpd.conf
// is stored where it passes the check; otherwise the menus ask as before.
TEST_F(ServiceConfTest, AFirstStartStoresTheHttpdConfTheServiceRuns) {
    serve(running);
    writeFile(work / "data" / "httpd.cfg", "");
    ToolRun run = runTool(work, "5\n", bus.address);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(">>\n\nFound the httpd.conf of the service wampapache: " + running.string() + "\n" +
                              MENU_START),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(work / "data" / "httpd.cfg"), running.string() + "\n");

    writeFile(work / "data" / "httpd.cfg", "");
    writeFile(running, "# not a configuration a switch can point at\n");
    run = runTool(work, "", bus.address);
    EXPECT_NE(run.output.find("\nYour HTTPD File was not found. Please specify a new one:\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(readFile(work / "data" / "httpd.cfg"), "");
}

// Of both units, the one whose server reads the stored httpd.conf is
// restarted, although both run; the status says why.
TEST_F(ServiceConfTest, TheUnitRunningTheStoredHttpdConfIsRestarted) {
    serve(running, {"--other-unit", "wampapache64", "--other-exec-start", "/usr/sbin/apache2", "--other-exec-start",
                    "-f", "--other-exec-start", stored.string()});
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address};
    const CommandResult status = runWithArguments(work, {"status"}, env);
    EXPECT_TRUE(status.out.ends_with("Service wampapache64: running (chosen over wampapache: it runs the stored "
                                     "httpd.conf)\nhttpd.conf of the service wampapache64: " +
                                     stored.string() + "\n"))
        << status.out;
    const CommandResult switched = runWithArguments(work, {"switch", "shop"}, env);
    EXPECT_EQ(switched.status, 0) << switched.err;
    EXPECT_EQ(readFile(stored), SHOP);
    EXPECT_TRUE(eventsMatch({"started", "other: restart"}, managerEvents(manager)));
}

// The systemd backend in this process, reading how the stand-in registers
// its units, as systemd answers it.
class ServiceRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { startPrivateBus(bus, temp.path); }
    void TearDown() override { ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

    std::unique_ptr<os::ServiceManager> connectedManager(const std::vector<std::string>& options) {
        startManagerStandIn(standIn, bus, temp.path, options);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str(), 1);
        auto manager = os::makeServiceManager();
        EXPECT_TRUE(manager->connect());
        return manager;
    }

    ScopedTempDir temp;
    PrivateBus bus;
    ManagerStandIn standIn;
};

TEST_F(ServiceRegistrationTest, TellsTheProgramAndArgumentsOfExecStart) {
    const auto manager =
        connectedManager({"--exec-start", "/opt/apache 2/bin/httpd", "--exec-start", "-f", "--exec-start",
                          "/srv/site/httpd.conf", "--exec-start", "-k", "--exec-start", "start", "--other-unit",
                          "wampapache64", "--other-exec-start", "/usr/sbin/apache2"});
    const auto config = manager->config("wampapache");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->program, "/opt/apache 2/bin/httpd");
    EXPECT_EQ(config->arguments, (std::vector<std::string>{"-f", "/srv/site/httpd.conf", "-k", "start"}));
    EXPECT_FALSE(config->disabled);
    const auto other = manager->config("wampapache64");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->program, "/usr/sbin/apache2");
    EXPECT_TRUE(other->arguments.empty());
}

// The unit that runs a real server names the command line the stand-in
// starts it with, from which the configuration file is read.
TEST_F(ServiceRegistrationTest, TheServersUnitNamesItsConfigurationFile) {
    const std::string conf = (temp.path / "conf" / "httpd.conf").string();
    const auto manager = connectedManager({"--inactive", "--apache-conf", conf});
    const auto config = manager->config("wampapache");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->program, "/usr/sbin/apache2");
    EXPECT_EQ(config->arguments, (std::vector<std::string>{"-f", conf, "-k", "start"}));
    EXPECT_EQ(readServiceCommand(config->program, config->arguments).configFile, conf);
}

// A masked unit, systemd's service that cannot be started, has no ExecStart:
// systemd reads nothing of its unit file.
TEST_F(ServiceRegistrationTest, AMaskedUnitIsDisabled) {
    const auto manager =
        connectedManager({"--load-state", "masked", "--exec-start", "/usr/sbin/apache2", "--exec-start", "-k"});
    const auto config = manager->config("wampapache");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->disabled);
    EXPECT_EQ(config->program, "");
    EXPECT_TRUE(config->arguments.empty());
    // Refused for good, as systemd refuses a masked unit.
    EXPECT_EQ(manager->restart("wampapache"), os::StartResult::Refused);
}

TEST_F(ServiceRegistrationTest, NothingWhereTheRegistrationCannotBeRead) {
    const struct {
        std::vector<std::string> options;
        const char* name;
        bool runningTold;
    } cases[] = {
        {{"--hide-exec-start"}, "wampapache", true},
        {{"--load-state", "not-found"}, "wampapache", false},
        {{"--reads-refused"}, "wampapache", false},
        {{}, "httpd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? c.name : c.options.front());
        ScopedTempDir own;
        PrivateBus ownBus;
        startPrivateBus(ownBus, own.path);
        ManagerStandIn ownStandIn;
        startManagerStandIn(ownStandIn, ownBus, own.path, c.options);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ownBus.address.c_str(), 1);
        const auto manager = os::makeServiceManager();
        ASSERT_TRUE(manager->connect());
        EXPECT_FALSE(manager->config(c.name));
        EXPECT_EQ(manager->runningSince(c.name).has_value(), c.runningTold);
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", (bus.address + "-none").c_str(), 1);
    const auto unconnected = os::makeServiceManager();
    EXPECT_FALSE(unconnected->connect());
    EXPECT_FALSE(unconnected->config("wampapache"));
    EXPECT_FALSE(unconnected->runningSince("wampapache"));
}

// ActiveEnterTimestamp: when the unit last came up, told only while it
// runs; a restart moves it on.
TEST_F(ServiceRegistrationTest, TellsSinceWhenTheServiceRuns) {
    using std::chrono::system_clock;
    // systemd's timestamps are whole microseconds.
    const auto before = system_clock::now() - std::chrono::microseconds(1);
    const auto manager = connectedManager({"--other-unit", "wampapache64", "--other-inactive"});
    const auto ready = system_clock::now();
    const auto since = manager->runningSince("wampapache");
    ASSERT_TRUE(since);
    EXPECT_GE(*since, before);
    EXPECT_LE(*since, ready);
    EXPECT_FALSE(manager->runningSince("wampapache64"));

    ASSERT_EQ(manager->restart("wampapache"), os::StartResult::Accepted);
    ASSERT_TRUE(
        waitUntil([&] { return manager->state("wampapache") == os::ServiceState::Running; }, std::chrono::seconds(10)));
    const auto restarted = manager->runningSince("wampapache");
    ASSERT_TRUE(restarted);
    EXPECT_GE(*restarted, ready);
    EXPECT_LE(*restarted, system_clock::now());
}

// systemd keeps ActiveEnterTimestamp after the unit has stopped.
TEST_F(ServiceRegistrationTest, AServiceThatStoppedIsNotTold) {
    const auto manager = connectedManager({"--start-fails", "--exec-start", "/usr/sbin/apache2"});
    EXPECT_TRUE(manager->runningSince("wampapache"));
    ASSERT_EQ(manager->restart("wampapache"), os::StartResult::Accepted);
    ASSERT_TRUE(
        waitUntil([&] { return manager->state("wampapache") == os::ServiceState::Stopped; }, std::chrono::seconds(10)));
    EXPECT_FALSE(manager->runningSince("wampapache"));
    EXPECT_TRUE(manager->config("wampapache"));
}

// The processes of the server that runs `conf`: the server and its workers,
// which all carry its command line.
std::vector<pid_t> serverProcesses(const fs::path& conf) {
    std::vector<pid_t> found;
    const std::string expected = std::string("/usr/sbin/apache2") + '\0' + "-f" + '\0' + conf.string() + '\0';
    for (const RunningProcess& process : runningProcesses()) {
        if (process.commandLine.rfind(expected, 0) == 0) {
            found.push_back(process.pid);
        }
    }
    return found;
}

// Apache's own stop refuses once its configuration no longer reads (here a
// broken line in the virtual-host file): the stand-in then ends the server
// and its workers, says what failed and how many it ended, and the port is
// free for the start after the line is mended.
TEST(ServerStopTest, AFailedStopLeavesNoProcessAndTheNextStartServes) {
    const ServedLayout served(ApacheLayoutKind::CurrentWamp);
    const std::string page = pageOf(served.layout.initialRoot);
    ASSERT_EQ(served.get("/").body, page) << served.failureContext();
    const std::size_t running = serverProcesses(served.layout.conf).size();
    ASSERT_GE(running, 2u) << "the server and its workers";
    const std::string hosts = readFile(served.layout.vhostFile);
    writeFile(served.layout.vhostFile, hosts + "<VirtualHost\n");
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};

    // The tool refuses to restart with a configuration the server refuses;
    // an administrator's restart through the manager goes ahead.
    const CommandResult refused = runWithArguments(served.work, {"restart"}, env);
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err << served.failureContext();
    ASSERT_TRUE(askManagerToRestart(served.bus.address, "wampapache.service"));
    EXPECT_TRUE(waitUntil([&] { return managerEvents(served.manager).back() == "start failed"; },
                          std::chrono::seconds(30), std::chrono::milliseconds(50)))
        << served.failureContext();

    EXPECT_EQ(serverProcesses(served.layout.conf), std::vector<pid_t>{}) << served.failureContext();
    EXPECT_EQ(httpGetFor(served.layout.port, "/").status, 0);
    const auto events = managerEvents(served.manager);
    const auto stopFailed = std::find(
        events.begin(), events.end(),
        "wampapache: stop failed: apache2 -k stop exited 1; ended " + std::to_string(running) + " remaining processes");
    ASSERT_NE(stopFailed, events.end()) << served.failureContext();
    EXPECT_EQ(*std::next(stopFailed), "stopped");
    EXPECT_EQ(events.back(), "start failed") << served.failureContext();
    EXPECT_NE(std::find(events.begin(), events.end(), "wampapache: start failed: apache2 -k start exited 1"),
              events.end())
        << served.failureContext();

    writeFile(served.layout.vhostFile, hosts);
    const CommandResult mended = runWithArguments(served.work, {"restart"}, env);
    EXPECT_EQ(mended.status, 0) << mended.out << mended.err << served.failureContext();
    EXPECT_EQ(served.get("/").body, page) << served.failureContext();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceBackendTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BackendCase>& info) { return info.param.name; });

}  // namespace
}  // namespace docroot::testing
