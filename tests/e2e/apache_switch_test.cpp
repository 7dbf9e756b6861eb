// Switching end to end: the built program rewrites the configuration of a
// real Apache HTTP Server on 127.0.0.1 and restarts it through the systemd
// backend, with the stand-in manager running that server as the service.
#include <gtest/gtest.h>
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
                                                      "\n");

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

}  // namespace
}  // namespace docroot::testing
