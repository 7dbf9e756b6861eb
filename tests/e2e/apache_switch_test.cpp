// Switching end to end: the built program rewrites the configuration of a
// real Apache HTTP Server on 127.0.0.1 and restarts it through the systemd
// backend, with the stand-in manager running that server as the service.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "e2e/e2e_support.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* APACHE = "/usr/sbin/apache2";
constexpr const char* MODULES = "/usr/lib/apache2/modules";
constexpr milliseconds APACHE_CHECK_LIMIT{20000};
constexpr milliseconds PAGE_LIMIT{10000};

const std::string PAGE_A = "<p>project A</p>\n";
const std::string PAGE_B = "<p>project B</p>\n";

// The page the server answers with, waiting a little for a server that is
// still coming up; "" when none came.
std::string pageOnceServed(int port) {
    const auto deadline = std::chrono::steady_clock::now() + PAGE_LIMIT;
    for (;;) {
        std::string page = httpGet(port, "/index.html");
        if (!page.empty() || std::chrono::steady_clock::now() > deadline) {
            return page;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
}

// A socket listening on a port of 127.0.0.1, to take it from the server;
// -1 when there is none.
int listenOnFreePort(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0) {
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A self-contained server configuration. Its DocumentRoot and
// <Directory "..."> lines stand at the first column, where the tool rewrites
// them; the pid file is where the stand-in manager looks for it.
std::string apacheConfig(const fs::path& runDir, const fs::path& conf, int port, const fs::path& project) {
    const std::string modules = MODULES;
    std::vector<std::string> lines{
        "ServerRoot \"" + runDir.string() + "\"",
        "Listen 127.0.0.1:" + std::to_string(port),
        "ServerName 127.0.0.1",
        "PidFile \"" + conf.string() + ".pid\"",
        "ErrorLog \"" + (runDir / "error.log").string() + "\"",
        "DefaultRuntimeDir \"" + runDir.string() + "\"",
        "LoadModule mpm_event_module " + modules + "/mod_mpm_event.so",
        "LoadModule authz_core_module " + modules + "/mod_authz_core.so",
        "DocumentRoot \"" + project.string() + "\"",
        "<Directory />",
        "    Require all denied",
        "</Directory>",
        "<Directory \"" + project.string() + "\">",
        "    Require all granted",
        "</Directory>",
    };
    if (getuid() == 0) {
        // Apache will not serve as root; its workers take this user.
        lines.insert(lines.begin() + 3, {"User www-data", "Group www-data"});
    }
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

class ApacheSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(APACHE)) << APACHE << " is missing: scripts/install-deps test installs it";
        // The server's workers may run as www-data: they must reach the pages.
        fs::permissions(temp.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
        projectA = temp.path / "projects" / "a";
        projectB = temp.path / "projects" / "b";
        fs::create_directories(projectA);
        fs::create_directories(projectB);
        writeFile(projectA / "index.html", PAGE_A);
        writeFile(projectB / "index.html", PAGE_B);
        for (const auto& path : {temp.path / "projects", projectA, projectB}) {
            fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        }
        for (const auto& page : {projectA / "index.html", projectB / "index.html"}) {
            fs::permissions(page, fs::perms::others_read, fs::perm_options::add);
        }

        const fs::path runDir = temp.path / "apache";
        fs::create_directories(runDir);
        fs::create_directories(temp.path / "conf");
        conf = temp.path / "conf" / "httpd.conf";
        port = freeLocalPort();
        writeFile(conf, apacheConfig(runDir, conf, port, projectA));

        work = temp.path / "work";
        fs::create_directories(work / "data");
        writeFile(work / "data" / "httpd.cfg", conf.string() + "\n");
        writeFile(work / "data" / "projects.cfg", "{PROJECT_NAME} Project A\n{PROJECT_SRC} " + projectA.string() +
                                                      "\n{PROJECT_NAME} Project B\n{PROJECT_SRC} " + projectB.string() +
                                                      "\n{PROJECT_NAME} Gone\n{PROJECT_SRC} " +
                                                      (temp.path / "projects" / "gone").string() + "\n");
        // The standard layout: the server program in bin/ beside conf/.
        fs::create_directories(temp.path / "bin");
        fs::create_symlink(APACHE, temp.path / "bin" / "httpd");

        startPrivateBus(bus, temp.path);
        startManagerStandIn(manager, bus, temp.path, {"--apache-conf", conf.string()});
    }

    // Apache's own syntax check of the configuration file.
    int apacheCheck() const {
        SpawnSettings settings;
        settings.output = temp.path / "apache-check.txt";
        return runCommand({APACHE, "-t", "-f", conf.string()}, settings, APACHE_CHECK_LIMIT);
    }

    std::string failureContext() const {
        std::string context = "\n--- manager log:\n";
        for (const auto& line : managerEvents(manager)) {
            context += line + "\n";
        }
        const fs::path errorLog = temp.path / "apache" / "error.log";
        if (fs::exists(errorLog)) {
            context += "--- apache error log:\n" + readFile(errorLog);
        }
        return context;
    }

    ScopedTempDir temp;
    fs::path projectA;
    fs::path projectB;
    fs::path conf;
    fs::path work;
    int port = 0;
    PrivateBus bus;
    ManagerStandIn manager;
};

TEST_F(ApacheSwitchTest, SwitchingServesTheChosenProjectAndBack) {
    ASSERT_EQ(pageOnceServed(port), PAGE_A) << failureContext();

    const ToolRun toB = runTool(work, "1\n2\n5\n", bus.address);
    EXPECT_EQ(toB.status, 0) << toB.output;
    EXPECT_NE(toB.output.find("\nHTTPD Modified! Project switched.\n\nRestarting WAMP Service, please wait...\n"
                              "Service started successfully!\n"),
              std::string::npos)
        << toB.output;
    EXPECT_EQ(apacheCheck(), 0) << readFile(temp.path / "apache-check.txt");
    EXPECT_EQ(pageOnceServed(port), PAGE_B) << failureContext();

    const ToolRun toA = runTool(work, "1\n1\n5\n", bus.address);
    EXPECT_EQ(toA.status, 0) << toA.output;
    EXPECT_NE(toA.output.find("Service started successfully!\n"), std::string::npos) << toA.output;
    EXPECT_EQ(pageOnceServed(port), PAGE_A) << failureContext();
}

// A project whose folder has gone would leave Apache unable to start: its
// own check refuses the rewritten file, and nothing is touched.
TEST_F(ApacheSwitchTest, AConfigurationApacheRefusesIsNotApplied) {
    ASSERT_EQ(pageOnceServed(port), PAGE_A) << failureContext();
    const std::string before = readFile(conf);
    const auto eventsBefore = managerEvents(manager);

    const ToolRun run = runTool(work, "1\n3\n5\n", bus.address);

    EXPECT_EQ(run.status, 0) << run.output;
    const std::string rejected =
        "\nThe web server rejected the new configuration, so it was not applied:\n"
        "AH00526: Syntax error on line ";
    const auto shown = run.output.find(rejected);
    ASSERT_NE(shown, std::string::npos) << run.output;
    const auto menu = run.output.find("\nPlease choose an option:\n", shown);
    ASSERT_NE(menu, std::string::npos) << run.output;
    EXPECT_NE(run.output.substr(shown, menu - shown).find("is not a directory"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Restarting WAMP Service"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(conf), before);
    EXPECT_FALSE(fs::exists(work / "data" / "httpd-temp.cfg"));
    EXPECT_EQ(managerEvents(manager), eventsBefore);
    EXPECT_EQ(pageOnceServed(port), PAGE_A) << failureContext();
}

// Another program has taken the server's new port: Apache gives up in its
// graceful restart, and again when the stop-and-start way starts it.
TEST_F(ApacheSwitchTest, AServerThatCannotComeUpIsReportedAsStoppedAgain) {
    ASSERT_EQ(pageOnceServed(port), PAGE_A) << failureContext();
    int takenPort = 0;
    const int taken = listenOnFreePort(takenPort);
    ASSERT_GE(taken, 0);
    writeFile(conf, apacheConfig(temp.path / "apache", conf, takenPort, projectA));

    const ToolRun run = runTool(work, "1\n2\n5\n", bus.address);
    close(taken);

    EXPECT_EQ(run.status, 0) << run.output;
    const std::string told =
        "\nRestarting WAMP Service, please wait...\n"
        "\nThe service stopped again right after it started. Check the web server's error log. "
        "[Error #SCP-3]\nThe web server's error log " +
        (temp.path / "apache" / "error.log").string() + " says since the restart began:\n";
    const auto at = run.output.find(told);
    ASSERT_NE(at, std::string::npos) << run.output << failureContext();
    // The running server writes why it could not bind to its error log; the
    // start that follows writes it to standard error (the stand-in's log).
    // What the log got since the restart began is the graceful restart, not
    // the start before it.
    const std::string logged = run.output.substr(at + told.size(), run.output.find("\n\n", at) - at - told.size());
    EXPECT_NE(logged.find("AH00493: SIGUSR1 received.  Doing graceful restart"), std::string::npos) << logged;
    EXPECT_NE(logged.find("could not bind to address 127.0.0.1:" + std::to_string(takenPort)), std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("AH00489"), std::string::npos) << logged;
    EXPECT_EQ(run.output.find("Service started successfully!"), std::string::npos) << run.output;
    const auto events = managerEvents(manager);
    ASSERT_FALSE(events.empty());
    EXPECT_NE(std::find(events.begin(), events.end(), "server ended"), events.end()) << failureContext();
    EXPECT_EQ(events.back(), "start failed") << failureContext();
}

// The virtual host for localhost two includes deep, behind a wildcard
// Include that reads another file too: the server checks copies of both
// including files that lead to the rewritten host, and only the host's own
// file changes beside httpd.conf.
TEST_F(ApacheSwitchTest, AVirtualHostIncludedTwoLevelsDeepFollowsTheProject) {
    const fs::path sites = temp.path / "conf" / "sites";
    const fs::path nested = temp.path / "conf" / "nested" / "vhost.conf";
    fs::create_directories(sites);
    fs::create_directories(nested.parent_path());
    writeFile(sites / "a.conf", "# another site\n");
    writeFile(sites / "b.conf", "# the local site\nInclude \"" + nested.string() + "\"\n");
    writeFile(nested, "<VirtualHost 127.0.0.1:" + std::to_string(port) +
                          ">\n    ServerName localhost\n    DocumentRoot \"" + projectA.string() +
                          "\"\n    <Directory \"" + projectA.string() +
                          "\">\n        Require all granted\n    </Directory>\n</VirtualHost>\n");
    writeFile(conf, readFile(conf) + "IncludeOptional \"" + (sites / "*.conf").string() + "\"\n");
    for (const auto& path : {sites.parent_path(), sites, nested.parent_path()}) {
        fs::permissions(path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    const std::string siteA = readFile(sites / "a.conf");
    const std::string siteB = readFile(sites / "b.conf");

    const ToolRun run = runTool(work, "1\n2\n5\n", bus.address);

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nHTTPD Modified! Project switched.\nThe virtual host for localhost in " +
                              nested.string() + " points there too.\n"),
              std::string::npos)
        << run.output << failureContext();
    EXPECT_NE(readFile(nested).find("    DocumentRoot \"" + projectB.string() + "\"\n    <Directory \"" +
                                    projectB.string() + "\">\n"),
              std::string::npos)
        << readFile(nested);
    EXPECT_EQ(readFile(sites / "a.conf"), siteA);
    EXPECT_EQ(readFile(sites / "b.conf"), siteB);
    // The two data files and the history of the switch; no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "data"), fs::directory_iterator()), 3);
    EXPECT_TRUE(fs::is_directory(work / "data" / "history"));
    const auto deadline = std::chrono::steady_clock::now() + PAGE_LIMIT;
    HttpAnswer page = httpGetFor(port, "/index.html");
    while (page.body != PAGE_B && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(50));
        page = httpGetFor(port, "/index.html");
    }
    EXPECT_EQ(page.body, PAGE_B) << failureContext();
}

// Applied, but the server cannot come up on its port: status 4, and the
// status then reports the service stopped.
TEST_F(ApacheSwitchTest, TheCommandLineReportsAServiceThatDidNotComeUp) {
    ASSERT_EQ(pageOnceServed(port), PAGE_A) << failureContext();
    int takenPort = 0;
    const int taken = listenOnFreePort(takenPort);
    ASSERT_GE(taken, 0);
    writeFile(conf, apacheConfig(temp.path / "apache", conf, takenPort, projectA));
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address};

    auto result = runWithArguments(work, {"switch", "Project B"}, env);
    close(taken);
    EXPECT_EQ(result.out,
              "HTTPD Modified! Project switched.\nSwitched: Project A -> Project B\n"
              "Restarting WAMP Service, please wait...\n");
    const std::string scp3 =
        "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n"
        "The web server's error log " +
        (temp.path / "apache" / "error.log").string() + " says since the restart began:\n";
    EXPECT_EQ(result.err.substr(0, scp3.size()), scp3) << failureContext();
    EXPECT_NE(result.err.find("AH00493: SIGUSR1 received.  Doing graceful restart\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.status, 4);

    result = runWithArguments(work, {"status"}, env);
    EXPECT_EQ(result.out, "httpd.conf: " + conf.string() + "\nDocumentRoot: Project B (" + projectB.string() +
                              ")\nService wampapache: stopped\nhttpd.conf of the service wampapache: " + conf.string() +
                              "\n");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace docroot::testing
