// The server that the service actually runs, under Wine's own service
// manager: two server trees side by side, as a WAMP stack keeps its Apache
// versions, each with the stand-in httpd.exe (fake_httpd.cpp) that serves as
// the service, answers for it (-n NAME -t -D DUMP_INCLUDES) and checks a
// configuration.
#include "windows/service_test_support.h"

namespace docroot::testing {
namespace {

const std::string PROMPT = "Switch that one instead, and store it? (y/n) ";
const std::string DISABLED =
    "\nThe service wampapache is disabled, so it was left as it is: the new configuration applies once it is enabled "
    "and started.\n";
const std::string SHOP_ROOT = "DocumentRoot \"c:/wamp/www/shop\"";
// Where the server's installer stores the arguments of the service wampapache.
constexpr const wchar_t* PARAMETERS = L"SYSTEM\\CurrentControlSet\\Services\\wampapache\\Parameters";

class ServiceConfTest : public ServiceRestartTest {
protected:
    void SetUp() override {
        ServiceRestartTest::SetUp();
        for (const char* version : {"apache2.4.1", "apache2.4.2"}) {
            const fs::path root = temp.path / "wamp64" / "bin" / "apache" / version;
            fs::create_directories(root / "bin");
            fs::create_directories(root / "conf");
            fs::copy_file(windowsPath(FAKE_HTTPD_EXE), root / "bin" / "httpd.exe");
            writeFile(root / "bin" / "answer.txt", "0\nSyntax OK\n");
            writeFile(root / "conf" / "httpd.conf", CONF_TEXT);
            trees.push_back(root);
        }
        conf = confOf(0);
        writeFile(dataFile("httpd.cfg"), conf + std::string(LINE_END));
    }

    std::string confOf(std::size_t tree) const { return (trees[tree] / "conf" / "httpd.conf").string(); }
    std::string programOf(std::size_t tree) const { return (trees[tree] / "bin" / "httpd.exe").string(); }

    // Registers the tree's httpd.exe as the service `name`, as the server's
    // installer does (-k install): its binary path runs the service.
    void registerServer(const std::string& name, std::size_t tree, DWORD startType = SERVICE_DEMAND_START) {
        registerAs(name, fs::path("\"" + programOf(tree) + "\" -k runservice").wstring(), startType);
    }

    // The service's starts and stops, as the tree's httpd.exe logged them.
    std::string serviceEvents(std::size_t tree) const {
        const fs::path log = trees[tree] / "bin" / "service.log";
        return fs::exists(log) ? readFile(log) : "";
    }

    // What the tree's httpd.exe was asked about the service, one argument a line.
    std::string accountArgs(std::size_t tree) const {
        const fs::path args = trees[tree] / "bin" / "account-args.txt";
        return fs::exists(args) ? readFile(args) : "[not asked]";
    }

    std::string runsOther(const std::string& name = WAMPAPACHE) const {
        return "The service " + name + " runs " + confOf(1) + ", not " + confOf(0) + ".\n";
    }

    std::vector<fs::path> trees;
};

// The stored location names 2.4.1, the service runs 2.4.2: asked, "y"
// stores and switches 2.4.2, "n" switches 2.4.1 as before; the service is
// restarted either way.
class AnswerTest : public ServiceConfTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnswerTest, TheMenuAsksBeforeSwitchingAnotherHttpdConf) {
    const bool yes = GetParam();
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 1));
    ASSERT_NO_FATAL_FAILURE(start());
    const auto result = run(yes ? "1\n1\ny\n5\n" : "1\n1\nn\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + "\n" + runsOther() + PROMPT +
                                 (yes ? LOCATION_CHANGED : "") + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(confOf(1)).find(SHOP_ROOT) != std::string::npos, yes);
    EXPECT_EQ(readFile(confOf(0)).find(SHOP_ROOT) != std::string::npos, !yes);
    EXPECT_EQ(data("httpd.cfg"), (yes ? confOf(1) : confOf(0)) + std::string(LINE_END));
    // The server was asked as the service runs it, without -k.
    EXPECT_EQ(accountArgs(1), "-n\nwampapache\n-t\n-D\nDUMP_INCLUDES\n");
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    EXPECT_EQ(serviceEvents(1), "start\nrestart\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Yes" : "No"); });

TEST_F(ServiceConfTest, TheCommandLineSwitchesNothingAndTheStatusShowsBoth) {
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 1));
    ASSERT_NO_FATAL_FAILURE(start());
    const CommandResult switched = runWithArguments(work, {"switch", "shop"});
    EXPECT_EQ(switched.out, "");
    EXPECT_EQ(switched.err, runsOther() +
                                "Nothing was switched. To switch that one, store it first: "
                                "docroot-switch location " +
                                (confOf(1).find(' ') == std::string::npos ? confOf(1) : "\"" + confOf(1) + "\"") +
                                "\n");
    EXPECT_EQ(switched.status, 1);
    EXPECT_EQ(readFile(confOf(0)), CONF_TEXT);
    EXPECT_EQ(readFile(confOf(1)), CONF_TEXT);
    EXPECT_EQ(serviceEvents(1), "start\n");

    const CommandResult status = runWithArguments(work, {"status"});
    EXPECT_TRUE(status.out.ends_with("\nService wampapache: running\nhttpd.conf of the service wampapache: " +
                                     confOf(1) + " (not the stored one)\n"))
        << status.out;
}

TEST_F(ServiceConfTest, AFirstStartStoresTheHttpdConfTheServiceRuns) {
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE64, 1));
    writeFile(dataFile("httpd.cfg"), "");
    const auto result = run("5\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + "\nFound the httpd.conf of the service wampapache64: " + confOf(1) + "\n" + MENU_TEXT);
    EXPECT_EQ(data("httpd.cfg"), confOf(1) + std::string(LINE_END));
}

// The arguments that `httpd -k install -f FILE` stores with the service
// (ConfigArgs) reach the server's answer: the service runs that file.
TEST_F(ServiceConfTest, TheArgumentsStoredWithTheServiceAreTakenIn) {
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 1));
    // Not left for the next test's service of the same name.
    struct Removed {
        ~Removed() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, PARAMETERS); }
    } removed;
    const std::wstring configArgs = L"-f" + std::wstring(1, L'\0') + fs::path(confOf(0)).wstring() + L'\0' + L'\0';
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, PARAMETERS, L"ConfigArgs", REG_MULTI_SZ, configArgs.data(),
                                static_cast<DWORD>(configArgs.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const CommandResult status = runWithArguments(work, {"status"});
    EXPECT_TRUE(status.out.ends_with(
        "\nService wampapache: stopped\nhttpd.conf of the service wampapache: " + confOf(0) + "\n"))
        << status.out;
    EXPECT_EQ(accountArgs(1), "-f\n" + confOf(0) + "\n-n\nwampapache\n-t\n-D\nDUMP_INCLUDES\n");
}

// What the server answers wins over what its command line says.
TEST_F(ServiceConfTest, TheServersOwnAnswerWins) {
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 1));
    std::string answered = confOf(0);
    std::replace(answered.begin(), answered.end(), '\\', '/');
    writeFile(trees[1] / "bin" / "account.txt", "Included configuration files:\n  (*) " + answered + "\n");
    const CommandResult switched = runWithArguments(work, {"switch", "shop"});
    EXPECT_EQ(switched.out, "HTTPD Modified! Project switched.\nSwitched: c:/wamp/www/ -> Shop\n"
                            "Restarting WAMP Service, please wait...\n" +
                                STARTED);
    EXPECT_EQ(switched.err, "");
    EXPECT_EQ(switched.status, 0);
    EXPECT_NE(readFile(confOf(0)).find(SHOP_ROOT), std::string::npos);
    EXPECT_EQ(serviceEvents(1), "start\n");
}

// Both names registered, one stopped: the one whose server reads the stored
// httpd.conf is restarted, else the running one; the other is left alone.
TEST_F(ServiceConfTest, OfBothServicesTheRightOneIsRestarted) {
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 0));
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE64, 1));
    ASSERT_NO_FATAL_FAILURE(start(WAMPAPACHE64));

    // The stored location is 2.4.2's, which the running wampapache64 reads.
    writeFile(dataFile("httpd.cfg"), confOf(1) + std::string(LINE_END));
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + STARTED + MENU_TEXT);
    EXPECT_NE(readFile(confOf(1)).find(SHOP_ROOT), std::string::npos);
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15), WAMPAPACHE64));
    EXPECT_EQ(serviceEvents(1), "start\nrestart\n");
    EXPECT_EQ(serviceEvents(0), "");
    EXPECT_EQ(currentState(WAMPAPACHE), static_cast<DWORD>(SERVICE_STOPPED));
    CommandResult status = runWithArguments(work, {"status"});
    EXPECT_TRUE(
        status.out.ends_with("\nService wampapache64: running (chosen over wampapache: it runs the stored "
                             "httpd.conf)\nhttpd.conf of the service wampapache64: " +
                             confOf(1) + "\n"))
        << status.out;

    // A stored location that neither reads: the running one.
    const fs::path third = temp.path / "other" / "conf" / "httpd.conf";
    fs::create_directories(third.parent_path());
    writeFile(third, CONF_TEXT);
    writeFile(dataFile("httpd.cfg"), third.string() + std::string(LINE_END));
    status = runWithArguments(work, {"status"});
    EXPECT_TRUE(
        status.out.ends_with("\nService wampapache64: running (chosen over wampapache: it is the one "
                             "running)\nhttpd.conf of the service wampapache64: " +
                             confOf(1) + " (not the stored one)\n"))
        << status.out;
}

// The server's service takes the control code 128, Apache's graceful
// restart: it is not stopped, its new worker serves from then on, and so
// no restart is pending. One that refuses the code, and `restart
// --stop-start`, get a stop and a start; the messages are the same.
struct RestartWayCase {
    const char* name;
    bool refuses;
    std::vector<std::string> args;
    std::string events;
    std::string way;  // in the document; empty: the command tells none
};

class RestartWayTest : public ServiceConfTest, public ::testing::WithParamInterface<RestartWayCase> {};

TEST_P(RestartWayTest, TheServersServiceIsRestartedGracefullyWhereItTakesIt) {
    const RestartWayCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 0));
    if (c.refuses) {
        writeFile(trees[0] / "bin" / "refuse-restart.txt", "");
    }
    ASSERT_NO_FATAL_FAILURE(start());
    // The configuration changes a second after the server started.
    std::this_thread::sleep_for(seconds(1));
    writeFile(conf, CONF_TEXT);
    const CommandResult result = runWithArguments(work, c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    if (!c.way.empty()) {
        EXPECT_NE(result.out.find("\"restartWay\": \"" + c.way + "\""), std::string::npos) << result.out;
    } else {
        EXPECT_EQ(result.out, "Restarting WAMP Service, please wait...\n" + STARTED);
    }
    EXPECT_TRUE(waitForState(SERVICE_RUNNING, seconds(15)));
    EXPECT_EQ(serviceEvents(0), c.events);
    const CommandResult status = runWithArguments(work, {"status", "--json"});
    EXPECT_NE(status.out.find("\"restartPending\": false"), std::string::npos) << status.out;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RestartWayTest,
    ::testing::Values(
        RestartWayCase{"Graceful", false, {"switch", "shop", "--json"}, "start\nrestart\n", "graceful"},
        RestartWayCase{"Refused", true, {"switch", "shop", "--json"}, "start\nstop\nstart\n", "stopAndStart"},
        RestartWayCase{"AskedFor", false, {"restart", "--stop-start"}, "start\nstop\nstart\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A running service set to disabled is not stopped: the files are switched
// and it goes on running the old configuration.
TEST_F(ServiceConfTest, ADisabledServiceIsLeftRunning) {
    ASSERT_NO_FATAL_FAILURE(registerServer(WAMPAPACHE, 0));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(::ChangeServiceConfigW(services.at(WAMPAPACHE), SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        << ::GetLastError();
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + DISABLED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(readFile(confOf(0)).find(SHOP_ROOT), std::string::npos);
    EXPECT_EQ(currentState(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(serviceEvents(0), "start\n");

    const CommandResult switched = runWithArguments(work, {"switch", "shop"});
    EXPECT_EQ(switched.err, DISABLED.substr(1));
    EXPECT_EQ(switched.status, 4);
}

}  // namespace
}  // namespace docroot::testing
