// The server's own check of the rewritten configuration, run by the built
// tool under Wine: a stand-in server program in the standard layout
// (<root>\bin\httpd.exe beside <root>\conf\httpd.conf), with spaces in the
// paths of both the server's folder and the tool's.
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

    std::string expectedArgs() const { return "-t\n-f\n" + (work / "data" / "httpd-temp.cfg").string() + "\n"; }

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

// Accepted, or where the server program cannot be run at all (then it checks
// nothing), the switch goes on to the restart, which fails here: this prefix
// has no service.
TEST_F(ConfigCheckTest, TheSwitchGoesOnWhenTheServerAcceptsOrCannotBeRun) {
    struct Case {
        const char* name;
        bool runnable;
    };
    for (const Case& c : {Case{"accepted", true}, Case{"not a program", false}}) {
        SCOPED_TRACE(c.name);
        writeFile(conf, CONF_TEXT);
        fs::remove(serverBin / "args.txt");
        if (c.runnable) {
            answer("0\nSyntax OK\n");
        } else {
            writeFile(serverBin / "httpd.exe", "MZ, and no more of a program\n");
        }
        const auto result = run("1\n1\n5\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHING + fatal("Unable to open service."));
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(readFile(conf).find(SHOP_ROOT), std::string::npos);
        EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
        if (c.runnable) {
            EXPECT_EQ(serverArgs(), expectedArgs());
            EXPECT_EQ(readFile(conf), readFile(serverBin / "checked.conf"));
        } else {
            EXPECT_EQ(serverArgs(), "[not run]");
        }
    }
}

}  // namespace
}  // namespace docroot::testing
