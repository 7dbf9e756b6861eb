// Option 1 of the built tool against Wine's own service manager, with the
// stand-in web server service registered as "wampapache" or "wampapache64".
#include "apache/service_command.h"
#include "os/service_manager.h"
#include "windows/service_test_support.h"

namespace docroot::testing {
namespace {

const std::string SCP3 =
    "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";

TEST_F(ServiceRestartTest, ARunningServiceIsStartedAgainOnlyOnceItHasStopped) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(2000)));
    ASSERT_NO_FATAL_FAILURE(start());
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    // The start was refused while the stop ran its two seconds.
    EXPECT_GE(took, milliseconds(1900));
    EXPECT_LT(took, seconds(30));
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    EXPECT_EQ(events(), "start\nstop\nstart\n");
    EXPECT_NE(readFile(conf).find("DocumentRoot \"c:/wamp/www/shop\""), std::string::npos);
}

TEST_F(ServiceRestartTest, AStoppedServiceIsStarted) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0)));
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(took, seconds(30));
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    EXPECT_EQ(events(), "start\n");
}

// Success is told only once the service reports running: the tool is still
// waiting while the start is pending, and the service runs when it ends.
TEST_F(ServiceRestartTest, ASlowStartIsWaitedForUntilTheServiceRuns) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DEMAND_START, {milliseconds(1500)}));
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(currentState(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(events(), "start\n");
}

// The service manager accepts the start, and the server gives up while it
// comes up (its port taken): the tool says so, shows what the server's
// error log got meanwhile and goes back to the menu, whether the server
// fails at once or after half a second of pending start. The stand-in's
// record of its starts stands in for the log.
class FailingStartTest : public ServiceRestartTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailingStartTest, IsReportedAsStoppedAgain) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DEMAND_START, {milliseconds(GetParam()), true}));
    writeFile(conf, CONF_TEXT + "ErrorLog \"" + logOf(WAMPAPACHE).string() + "\"\n");
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + SCP3 + "The web server's error log " +
                                 logOf(WAMPAPACHE).string() + " says since the restart began:\nstart\nfailed\n" +
                                 MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(took, seconds(10));
    EXPECT_EQ(events(), "start\nfailed\n");
    EXPECT_NE(readFile(conf).find("DocumentRoot \"c:/wamp/www/shop\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PendingMilliseconds, FailingStartTest, ::testing::Values(0, 500));

// Where only one of the names is known, that service is restarted; where
// nothing tells the two apart (both run, and this stand-in is no server
// program whose httpd.conf could be read), "wampapache". With neither, the
// rewrite stands and the tool ends. The other service is left alone.
struct ServiceNamesCase {
    const char* label;
    std::vector<std::string> registered;
    std::string restarted;  // empty: none
};

class ServiceNamesTest : public ServiceRestartTest, public ::testing::WithParamInterface<ServiceNamesCase> {};

TEST_P(ServiceNamesTest, TheFirstKnownNameIsRestarted) {
    const ServiceNamesCase& names = GetParam();
    for (const auto& name : names.registered) {
        ASSERT_NO_FATAL_FAILURE(install(milliseconds(500), SERVICE_DEMAND_START, {}, name));
        ASSERT_NO_FATAL_FAILURE(start(name));
    }
    const auto result = run("1\n1\n5\n");
    if (names.restarted.empty()) {
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + fatal("Unable to open service."));
        EXPECT_EQ(result.status, 1);
    } else {
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
        EXPECT_EQ(result.status, 0);
    }
    for (const auto& name : names.registered) {
        EXPECT_EQ(events(name), name == names.restarted ? "start\nstop\nstart\n" : "start\n") << name;
        EXPECT_EQ(currentState(name), static_cast<DWORD>(SERVICE_RUNNING)) << name;
    }
    EXPECT_NE(readFile(conf).find("DocumentRoot \"c:/wamp/www/shop\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Registered, ServiceNamesTest,
                         ::testing::Values(ServiceNamesCase{"Only64", {WAMPAPACHE64}, WAMPAPACHE64},
                                           ServiceNamesCase{"Both", {WAMPAPACHE, WAMPAPACHE64}, WAMPAPACHE},
                                           ServiceNamesCase{"Neither", {}, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ServiceRestartTest, TheStatusNamesTheServiceOf64BitInstalls) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DEMAND_START, {}, WAMPAPACHE64));
    ASSERT_NO_FATAL_FAILURE(start(WAMPAPACHE64));
    const auto result = runWithArguments(work, {"status"});
    EXPECT_TRUE(result.out.ends_with("\nService wampapache64: running\n")) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// A disabled service would refuse the start: it is left as it is, and the
// tool says so at once.
TEST_F(ServiceRestartTest, ADisabledServiceIsLeftAsItIs) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0), SERVICE_DISABLED));
    steady_clock::duration took{};
    const auto result = timedRun("1\n1\n5\n", took);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING +
                                 "\nThe service wampapache is disabled, so it was left as it is: the new configuration "
                                 "applies once it is enabled and started.\n" +
                                 MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(took, seconds(5));
    EXPECT_EQ(events(), "");
}

// How the tool reads a service's registration through the Service Control
// Manager: the binary path split as Windows splits a command line, whether
// it is disabled, and since when its process runs.
class ServiceRegistrationTest : public ServiceRestartTest {
protected:
    std::unique_ptr<os::ServiceManager> tool = os::makeServiceManager();
};

TEST_F(ServiceRegistrationTest, SplitsTheBinaryPathAsWindowsDoes) {
    const struct {
        std::string name;
        std::wstring binaryPath;
        std::string program;
        std::vector<std::string> arguments;
        std::string serverRoot;
        std::string configFile;
    } cases[] = {
        {WAMPAPACHE,
         LR"("C:\Program Files\Apache Software Foundation\Apache2.4\bin\httpd.exe" -k runservice)",
         R"(C:\Program Files\Apache Software Foundation\Apache2.4\bin\httpd.exe)",
         {"-k", "runservice"},
         R"(C:\Program Files\Apache Software Foundation\Apache2.4)",
         R"(C:\Program Files\Apache Software Foundation\Apache2.4\conf\httpd.conf)"},
        // A backslash before a closing quote is doubled, or it would escape it.
        {WAMPAPACHE64,
         LR"(c:\wamp64\bin\apache\apache2.4.54\bin\httpd.exe -k runservice -f "C:\My Sites\httpd.conf" )"
         LR"(-d "C:\srv dir\\")",
         R"(c:\wamp64\bin\apache\apache2.4.54\bin\httpd.exe)",
         {"-k", "runservice", "-f", R"(C:\My Sites\httpd.conf)", "-d", R"(C:\srv dir\)"},
         R"(C:\srv dir\)",
         R"(C:\My Sites\httpd.conf)"},
        // Expanded as the manager expands it when it starts the service.
        {"docroot-switch-test-3",
         LR"(%SystemDrive%\Apache24\bin\httpd.exe -k runservice)",
         R"(C:\Apache24\bin\httpd.exe)",
         {"-k", "runservice"},
         R"(C:\Apache24)",
         R"(C:\Apache24\conf\httpd.conf)"},
        {"docroot-switch-test-4",
         L"\"C:\\Serveur \u00c9t\u00e9\\bin\\httpd.exe\" -k runservice",
         "C:\\Serveur \xc3\x89t\xc3\xa9\\bin\\httpd.exe",
         {"-k", "runservice"},
         "C:\\Serveur \xc3\x89t\xc3\xa9",
         "C:\\Serveur \xc3\x89t\xc3\xa9\\conf\\httpd.conf"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(registerAs(c.name, c.binaryPath));
    }
    ASSERT_TRUE(tool->connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto config = tool->config(c.name);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->program, c.program);
        EXPECT_EQ(config->arguments, c.arguments);
        EXPECT_FALSE(config->disabled);
        const ServiceCommand command = readServiceCommand(config->program, config->arguments);
        EXPECT_EQ(command.serverRoot, c.serverRoot);
        EXPECT_EQ(command.configFile, c.configFile);
        EXPECT_EQ(command.control, "runservice");
    }
    EXPECT_FALSE(tool->config("docroot-switch-test-none"));
}

// Set to disabled while it runs, the service goes on running; the manager
// would start it on no request again.
TEST_F(ServiceRegistrationTest, ADisabledServiceIsToldSo) {
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0)));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(tool->connect());
    const auto enabled = tool->config(WAMPAPACHE);
    ASSERT_TRUE(enabled);
    EXPECT_FALSE(enabled->disabled);
    EXPECT_EQ(enabled->program, windowsPath(FAKE_SERVICE_EXE));

    ASSERT_TRUE(::ChangeServiceConfigW(services.at(WAMPAPACHE), SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        << ::GetLastError();
    const auto disabled = tool->config(WAMPAPACHE);
    ASSERT_TRUE(disabled);
    EXPECT_TRUE(disabled->disabled);
    EXPECT_EQ(disabled->program, enabled->program);
    EXPECT_EQ(currentState(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(tool->state(WAMPAPACHE), os::ServiceState::Running);
}

TEST_F(ServiceRegistrationTest, TellsSinceWhenTheServiceRuns) {
    using std::chrono::system_clock;
    ASSERT_NO_FATAL_FAILURE(install(milliseconds(0)));
    ASSERT_TRUE(tool->connect());
    EXPECT_FALSE(tool->runningSince(WAMPAPACHE));
    const auto before = system_clock::now();
    ASSERT_NO_FATAL_FAILURE(start());
    const auto running = system_clock::now();
    const auto since = tool->runningSince(WAMPAPACHE);
    ASSERT_TRUE(since);
    EXPECT_GE(*since, before);
    EXPECT_LE(*since, running);

    SERVICE_STATUS status{};
    ASSERT_TRUE(::ControlService(services.at(WAMPAPACHE), SERVICE_CONTROL_STOP, &status));
    ASSERT_TRUE(waitForState(SERVICE_STOPPED, seconds(15)));
    EXPECT_FALSE(tool->runningSince(WAMPAPACHE));
    EXPECT_FALSE(tool->runningSince("docroot-switch-test-none"));
}

}  // namespace
}  // namespace docroot::testing
