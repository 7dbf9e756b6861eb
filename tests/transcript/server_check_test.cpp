// The web server's own check of a rewritten configuration, with a stand-in
// server program at bin/httpd beside the configuration's conf/ folder.
#include <sys/stat.h>

#include <chrono>

#include "apache/server_program.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST = "\nPlease choose a project to switch to:\n 0. << Cancel >>\n 1. Shop\n\nChoice: ";
const std::string REJECTED = "\nThe web server rejected the new configuration, so it was not applied:\n";
const std::string SHOP_CONF = fileLines({
    "ServerRoot \"c:/wamp/bin/apache/Apache2.2.11\"",
    "DocumentRoot \"/srv/shop\"",
    "<Directory />",
    "    Options FollowSymLinks",
    "</Directory>",
    "<Directory \"/srv/shop\">",
    "    Require all granted",
    "</Directory>",
});

class ServerCheckTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}/srv/shop"}));
        fs::create_directories(temp.path / "bin");
        server = temp.path / "bin" / "httpd";
    }

    // A server program that records its arguments beside itself, passes on
    // whatever reaches its standard input, then runs `body`.
    void installServer(const std::string& body, fs::perms mode = fs::perms::owner_all) const {
        writeFile(server, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat\n" + body);
        fs::permissions(server, mode);
    }

    std::string receivedArguments() const { return readFile(server.string() + ".args"); }
    std::string checkedFile() const { return fs::weakly_canonical(dataFile("httpd-temp.cfg")).string(); }

    fs::path server;
};

TEST_F(ServerCheckTest, ARejectedConfigurationIsNotAppliedAndTheServerIsLeftAlone) {
    struct Case {
        const char* name;
        std::string body;
        std::string shown;
    };
    std::string manyLines;
    std::string firstTwenty;
    for (int line = 1; line <= 25; ++line) {
        manyLines += "echo 'line " + std::to_string(line) + "'\n";
        firstTwenty += line <= 20 ? "line " + std::to_string(line) + "\n" : "";
    }
    const Case cases[] = {
        {"error on both outputs",
         "for file; do :; done\necho \"AH00526: Syntax error on line 2 of $file:\"\n"
         "echo \"DocumentRoot '/srv/shop' is not a directory, or is not readable\" >&2\nexit 1\n",
         "AH00526: Syntax error on line 2 of " + conf +
             ":\nDocumentRoot '/srv/shop' is not a directory, or is not readable\n"},
        {"CR LF line ends and no end on the last line", "printf 'first\\r\\nsecond'\nexit 3\n", "first\nsecond\n"},
        {"only the first twenty lines", manyLines + "exit 1\n", firstTwenty},
        {"the error before twenty-five warnings",
         manyLines + "echo 'AH00526: Syntax error on line 2 of x:'\necho 'Bad'\nexit 1\n",
         "AH00526: Syntax error on line 2 of x:\nBad\n" + firstTwenty.substr(0, firstTwenty.find("line 19"))},
        {"ended by a signal, silent", "kill -KILL $$\n", ""},
        {"the tree of included files left out",
         "echo 'Included configuration files:'\necho '  (*) /x/httpd.conf'\necho '    (3) /x/other.conf'\n"
         "echo 'AH00526: Syntax error'\nexit 1\n",
         "AH00526: Syntax error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installServer(c.body);
        const auto result = run("1\n1\n5\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + REJECTED + c.shown + MENU_TEXT);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(readFile(conf), CONF_TEXT);
        EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
        EXPECT_EQ(receivedArguments(), "-t\n-D\nDUMP_VHOSTS\n-D\nDUMP_INCLUDES\n-D\nDUMP_RUN_CFG\n-f\n" + checkedFile() + "\n");
    }
}

TEST_F(ServerCheckTest, TheSwitchGoesOnWhenTheServerAcceptsOrIsNotThere) {
    struct Case {
        const char* name;
        std::string body;  // empty: no server program at all
    };
    const Case cases[] = {
        {"accepted", "echo 'Syntax OK'\nexit 0\n"},
        {"no program", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(conf, CONF_TEXT);
        fs::remove(server);
        if (!c.body.empty()) {
            installServer(c.body, fs::perms::owner_all);
        }
        const auto result = run("1\n1\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHED);
        EXPECT_EQ(readFile(conf), SHOP_CONF);
        EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
    }
}

// A virtual host's DocumentRoot that names no folder is only a warning to
// the server (AH00112), and the host would answer 403: refused all the same.
TEST_F(ServerCheckTest, AProjectFolderThatDoesNotExistIsRefusedWhereTheServerOnlyWarns) {
    installServer("echo 'AH00112: Warning: DocumentRoot [/srv/other] does not exist' >&2\n"
                  "echo 'AH00112: Warning: DocumentRoot [/srv/shop] does not exist' >&2\nexit 0\n");
    const auto result = run("1\n1\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + REJECTED +
                                 "AH00112: Warning: DocumentRoot [/srv/shop] does not exist\n" + MENU_TEXT);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

// The server's account of a large installation runs past 4 MiB; the host
// for localhost, listed last, is found all the same, and the default host
// of another site keeps its root.
TEST_F(ServerCheckTest, AnAnswerOfManyMegabytesIsReadToItsEnd) {
    const std::string vhosts = (temp.path / "conf" / "vhosts.conf").string();
    writeFile(conf, CONF_TEXT + "Include \"" + vhosts + "\"\n");
    const std::string other = "<VirtualHost *:80>\n    ServerName other.test\n    DocumentRoot \"c:/wamp/www/\"\n"
                              "</VirtualHost>\n";
    writeFile(vhosts, other + "<VirtualHost *:80>\n    ServerName localhost\n    DocumentRoot \"c:/wamp/www/\"\n"
                              "</VirtualHost>\n");
    // The first run tells the files and hosts; the second only checks.
    installServer("for file; do :; done\n[ \"$2\" = -D ] || exit 0\n"
                  "echo 'Included configuration files:'\necho \"  (*) $file\"\necho '    (9) " + vhosts + "'\n"
                  "echo 'VirtualHost configuration:'\necho '*:80                   is a NameVirtualHost'\n"
                  "echo '         default server other.test (" + vhosts + ":1)'\n"
                  "echo '         port 80 namevhost other.test (" + vhosts + ":1)'\n"
                  "awk 'BEGIN { for (i = 1; i <= 90000; i++) "
                  "printf \"         port 80 namevhost site%d.test (/elsewhere/sites.conf:%d)\\n\", i, i }'\n"
                  "echo '         port 80 namevhost localhost (" + vhosts + ":5)'\nexit 0\n");
    const auto result = run("1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + "\nHTTPD Modified! Project switched.\n" +
                                 "The virtual host for localhost in " + vhosts + " points there too.\n" +
                                 SWITCHED.substr(SWITCHED.find("\nRestarting")));
    EXPECT_EQ(readFile(vhosts), other + "<VirtualHost *:80>\n    ServerName localhost\n    DocumentRoot \"/srv/shop\"\n"
                                        "</VirtualHost>\n");
    EXPECT_GT(fs::file_size(server.string() + ".args"), 0u);
}

// A check that runs past its limit is ended, and said to be too slow, not
// a refusal; nothing is changed.
TEST_F(ServerCheckTest, ACheckPastTheLimitIsToldAsTimedOut) {
    installServer("exec sleep 60\n");
    const auto started = std::chrono::steady_clock::now();
    const auto result = run("1\n1\n5\n");
    EXPECT_GE(std::chrono::steady_clock::now() - started, CONFIG_CHECK_LIMIT);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST +
                                 "\nThe web server did not finish checking the new configuration within 30 seconds,"
                                 " so it was not applied.\n" +
                                 MENU_TEXT);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

// A program that is there but cannot be run (damaged, blocked, without the
// right to run it) checks nothing: nothing is applied, and the message names
// it and the system's reason.
TEST_F(ServerCheckTest, AProgramThatCannotBeRunStopsTheSwitch) {
    installServer("exit 0\n", fs::perms::owner_read | fs::perms::owner_write);
    const auto result = run("1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST +
                                 "\nThe web server's program could not be run to check the new configuration, so it "
                                 "was not applied:\n  " +
                                 server.string() + ": " + os::describeError(EACCES) + "\n" + MENU_TEXT);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));

    const CommandResult switched = runWithArguments(work, {"switch", "Shop"});
    EXPECT_EQ(switched.err, "The web server's program could not be run to check the new configuration, so it was not "
                            "applied:\n  " +
                                server.string() + ": " + os::describeError(EACCES) + "\n");
    EXPECT_EQ(switched.status, 3);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

}  // namespace
}  // namespace docroot::testing
