// The server's own check of the rewritten configuration, run by the built
// tool under Wine: a stand-in server program in the standard layout
// (<root>\bin\httpd.exe beside <root>\conf\httpd.conf), with spaces in the
// paths of both the server's folder and the tool's.
#include <windows.h>

#include <set>

#include "apache/vocabulary.h"

#include "transcript/transcript.h"
#include "windows/wine_paths.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST = "\nPlease choose a project to switch to:\n 0. << Cancel >>\n 1. Shop\n\nChoice: ";
const std::string SWITCHING =
    "\nHTTPD Modified! Project switched.\n"
    "\nRestarting WAMP Service, please wait...\n";
const std::string REJECTED = "\nThe web server rejected the new configuration, so it was not applied:\n";
const std::string SHOP_ROOT = "DocumentRoot \"c:/wamp/www/shop\"";

class ConfigCheckTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        const fs::path toolFolder = temp.path / "docroot switch";
        fs::rename(work, toolFolder);
        work = toolFolder;
        const fs::path root = temp.path / "Apache 2.4 server";
        fs::create_directories(root / "conf");
        fs::create_directories(root / "bin");
        serverBin = root / "bin";
        fs::copy_file(windowsPath(FAKE_HTTPD_EXE), serverBin / "httpd.exe");
        conf = (root / "conf" / "httpd.conf").string();
        writeFile(conf, CONF_TEXT);
        writeFile(dataFile("httpd.cfg"), conf + std::string(LINE_END));
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop"}));
    }

    // What the stand-in server answers: its exit code, then its output.
    void answer(std::string_view text) const { writeFile(serverBin / "answer.txt", text); }

    // The arguments the server program was given, one a line.
    std::string serverArgs() const {
        return fs::exists(serverBin / "args.txt") ? readFile(serverBin / "args.txt") : "[not run]";
    }

    std::string expectedArgs() const {
        return "-t\n-D\nDUMP_VHOSTS\n-D\nDUMP_INCLUDES\n-D\nDUMP_RUN_CFG\n-f\n" +
               (work / "data" / "httpd-temp.cfg").string() + "\n";
    }

    fs::path serverBin;
};

TEST_F(ConfigCheckTest, ARejectedConfigurationIsShownAndNotApplied) {
    const std::string line1 = "AH00526: Syntax error on line 2 of C:\\Apache\\conf\\httpd.conf:";
    const std::string line2 = "DocumentRoot 'c:/wamp/www/shop' is not a directory, or is not readable";
    answer("1\n" + line1 + "\n" + line2 + "\n");
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + MENU_TEXT + SWITCH_LIST + REJECTED + line1 + "\n" + line2 + "\n" + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
    EXPECT_EQ(serverArgs(), expectedArgs());
    // The server was shown the rewritten configuration.
    EXPECT_NE(readFile(serverBin / "checked.conf").find(SHOP_ROOT), std::string::npos);
}

// Accepted, the switch goes on to the restart, which fails here: this
// prefix has no service.
TEST_F(ConfigCheckTest, TheSwitchGoesOnWhenTheServerAccepts) {
    answer("0\nSyntax OK\n");
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + fatal("Unable to open service."));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(readFile(conf).find(SHOP_ROOT), std::string::npos);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
    EXPECT_EQ(serverArgs(), expectedArgs());
    EXPECT_EQ(readFile(conf), readFile(serverBin / "checked.conf"));
}

// An httpd.exe that is not a program (a damaged download) checks nothing:
// nothing is applied, and the message names it with the reason.
TEST_F(ConfigCheckTest, AnHttpdExeThatIsNotAProgramStopsTheSwitch) {
    writeFile(serverBin / "httpd.exe", "MZ, and no more of a program\n");
    const std::string told =
        "The web server's program could not be run to check the new configuration, so it was not applied:\n  " +
        (serverBin / "httpd.exe").string() +
        ": It is not a program that this Windows can run (damaged, or made for another system)\n";
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + "\n" + told + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));

    const CommandResult switched = runWithArguments(work, {"switch", "shop"});
    EXPECT_EQ(switched.out, "");
    EXPECT_EQ(switched.err, told);
    EXPECT_EQ(switched.status, 3);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

// A server whose localhost is a virtual host in conf\extra\httpd-vhosts.conf,
// as WAMP installations have it: both files follow the project with their
// CR LF line ends, and the server's last check was of a copy of httpd.conf
// whose Include line names the rewritten virtual host.
TEST_F(ConfigCheckTest, TheVirtualHostForLocalhostFollowsTheProject) {
    const fs::path root = serverBin.parent_path();
    fs::create_directories(root / "conf" / "extra");
    const std::string vhosts = (root / "conf" / "extra" / "httpd-vhosts.conf").string();
    writeFile(conf, CONF_TEXT + "Include \"${SRVROOT}/conf/extra/httpd-vhosts.conf\"\r\n");
    const std::string vhostText =
        "# Virtual Hosts\r\n"
        "<VirtualHost *:80>\r\n"
        "  ServerName localhost\r\n"
        "  DocumentRoot \"${INSTALL_DIR}/www\"\r\n"
        "  <Directory \"${INSTALL_DIR}/www/\">\r\n"
        "    AllowOverride All\r\n"
        "  </Directory>\r\n"
        "</VirtualHost>\r\n";
    writeFile(vhosts, vhostText);
    const std::string temporary = (work / "data" / "httpd-temp.cfg").string();
    answer("0\nIncluded configuration files:\n  (*) " + temporary + "\n    (9) " + vhosts +
           "\nVirtualHost configuration:\n*:80                   localhost (" + vhosts + ":2)\nServerRoot: \"" +
           root.string() + "\"\n");

    const auto result = run("1\n1\n5\n");

    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST +
                                 "\nHTTPD Modified! Project switched.\nThe virtual host for localhost in " + vhosts +
                                 " points there too.\n\nRestarting WAMP Service, please wait...\n" +
                                 fatal("Unable to open service."));
    EXPECT_EQ(readFile(vhosts), "# Virtual Hosts\r\n"
                                "<VirtualHost *:80>\r\n"
                                "  ServerName localhost\r\n"
                                "  DocumentRoot \"c:/wamp/www/shop\"\r\n"
                                "  <Directory \"c:/wamp/www/shop\">\r\n"
                                "    AllowOverride All\r\n"
                                "  </Directory>\r\n"
                                "</VirtualHost>\r\n");
    EXPECT_NE(readFile(conf).find(SHOP_ROOT + "\n"), std::string::npos);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(work / "data")) {
        left.insert(entry.path().filename().string());
    }
    // The lock file that instances share and the history stay; no temporary file does.
    EXPECT_EQ(left, (std::set<std::string>{"docroot-switch.lock", "history", "httpd.cfg", "projects.cfg"}));
    const std::string checkCopy = (work / "data" / "httpd-check-1.cfg").string();
    EXPECT_EQ(serverArgs(), "-t\n-D\nDUMP_RUN_CFG\n-f\n" + checkCopy + "\n");
    const std::string include = includeDirective((work / "data" / "httpd-vhost-1.cfg").string());
    EXPECT_NE(readFile(serverBin / "checked.conf").find(include + "\r\n"), std::string::npos)
        << readFile(serverBin / "checked.conf");
}

// A dry run reads and rewrites every file before it shows anything: a
// virtual host's file that another program holds gives its error, and no
// diff of httpd.conf that would seem to delete every line.
TEST_F(ConfigCheckTest, ADryRunWithAHeldVirtualHostFileShowsNoDiff) {
    const fs::path root = serverBin.parent_path();
    fs::create_directories(root / "conf" / "extra");
    const std::string vhosts = (root / "conf" / "extra" / "httpd-vhosts.conf").string();
    writeFile(conf, CONF_TEXT + "Include \"${SRVROOT}/conf/extra/httpd-vhosts.conf\"\r\n");
    writeFile(vhosts, "<VirtualHost *:80>\r\n  ServerName localhost\r\n  DocumentRoot \"${INSTALL_DIR}/www\"\r\n"
                      "</VirtualHost>\r\n");
    const std::string temporary = (work / "data" / "httpd-temp.cfg").string();
    answer("0\nIncluded configuration files:\n  (*) " + temporary + "\n    (9) " + vhosts +
           "\nVirtualHost configuration:\n*:80                   localhost (" + vhosts + ":1)\nServerRoot: \"" +
           root.string() + "\"\n");
    const HANDLE held = ::CreateFileW(fs::path(vhosts).wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const auto result = runWithArguments(work, {"switch", "Shop", "--dry-run"});
    ::CloseHandle(held);

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fatal(ERROR_7) + "  " + vhosts + ": " + os::FileError(vhosts, ERROR_SHARING_VIOLATION).reason +
                              "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf).find(SHOP_ROOT), std::string::npos);
}

// The only host on the port a request for localhost reaches is another
// site's: it answers localhost, and is named and left as it is; the main
// server follows the project.
TEST_F(ConfigCheckTest, AnotherSitesHostThatAnswersLocalhostIsNamedAndLeftAsItIs) {
    const fs::path root = serverBin.parent_path();
    const std::string vhosts = (root / "conf" / "sites.conf").string();
    writeFile(conf, CONF_TEXT + "Listen 80\nInclude conf/sites.conf\n");
    const std::string vhostText =
        "# Other sites\n"
        "<VirtualHost *:80>\n"
        "  ServerName other.test\n"
        "  DocumentRoot \"c:/wamp/sites/other\"\n"
        "</VirtualHost>\n";
    writeFile(vhosts, vhostText);
    const std::string temporary = (work / "data" / "httpd-temp.cfg").string();
    answer("0\nIncluded configuration files:\n  (*) " + temporary + "\n    (10) " + vhosts +
           "\nVirtualHost configuration:\n*:80                   other.test (" + vhosts + ":2)\nServerRoot: \"" +
           root.string() + "\"\n");

    const auto result = run("1\n1\n5\n");

    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + "\nHTTPD Modified! Project switched.\n" +
                                 "On port 80 localhost is answered by the virtual host other.test (" + vhosts +
                                 ":2), which was left as it is.\n\nRestarting WAMP Service, please wait...\n" +
                                 fatal("Unable to open service."));
    EXPECT_EQ(readFile(vhosts), vhostText);
    EXPECT_NE(readFile(conf).find(SHOP_ROOT + "\n"), std::string::npos);
}

}  // namespace
}  // namespace docroot::testing
