// Switching through option 1 with the built program. No service manager
// answers here, so every switch ends on the restart's failure path after
// the configuration has been replaced.

#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST =
    "\nPlease choose a project to switch to:\n 0. << Cancel >>\n 1. Shop\n 2. Blog\n\nChoice: ";

const std::string SHOP_CONF = fileLines({
    "ServerRoot \"c:/wamp/bin/apache/Apache2.2.11\"",
    "DocumentRoot \"c:\\wamp\\www\\shop\"",
    "<Directory />",
    "    Options FollowSymLinks",
    "</Directory>",
    "<Directory \"c:\\wamp\\www\\shop\">",
    "    Require all granted",
    "</Directory>",
});

class SwitchTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), fileLines({"", "{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop\\",
                                                       "", "{PROJECT_NAME}Blog", "{PROJECT_SRC}c:\\wamp\\www\\blog"}));
    }
};

TEST_F(SwitchTest, RewritesTheConfigurationThenTriesTheRestart) {
    const auto result = run("1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHED);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf), SHOP_CONF);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

TEST_F(SwitchTest, CancellingLeavesTheConfigurationAlone) {
    const auto result = run("1\n0\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + MENU_TEXT);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

TEST_F(SwitchTest, UsesTheLocationGivenEarlierInTheSameRun) {
    const std::string other = (temp.path / "other" / "httpd.conf").string();
    fs::create_directories(temp.path / "other");
    writeFile(other, CONF_TEXT);
    const auto result = run("4\n" + other + "\n1\n1\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT + SWITCH_LIST + SWITCHED);
    EXPECT_EQ(readFile(other), SHOP_CONF);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

TEST_F(SwitchTest, ATemporaryFileThatCannotBeCreatedIsFatalAndChangesNothing) {
    fs::create_directory(dataFile("httpd-temp.cfg"));
    const auto result = run("1\n2\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + fatal(ERROR_8));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

#ifndef _WIN32
TEST_F(SwitchTest, AskForANewLocationWhenTheStoredOneHasGoneAway) {
    const std::string other = (temp.path / "other" / "httpd.conf").string();
    fs::create_directories(temp.path / "other");
    writeFile(other, CONF_TEXT);
    const auto result = runProgramScripted(work,
                                           "until grep -q 'Choice: ' \"$OUT\"; do sleep 0.02; done\n"
                                           "rm '" +
                                               conf +
                                               "'\n"
                                               "printf '1\\n1\\n%s\\n' '" +
                                               other + "'\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + MENU_TEXT + SWITCH_LIST + NOT_FOUND_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + SWITCHED);
    EXPECT_EQ(readFile(other), SHOP_CONF);
    EXPECT_EQ(data("httpd.cfg"), fileLines({other}));
}

TEST_F(SwitchTest, TheReplacedFileKeepsItsPermissions) {
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    run("1\n1\n");
    EXPECT_EQ(readFile(conf), SHOP_CONF);
    EXPECT_EQ(fs::status(conf).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// data/ and httpd.conf on different file systems: rename cannot move the
// file, so it is copied beside the target first.
TEST_F(SwitchTest, ReplacesAConfigurationOnAnotherFileSystem) {
    const OtherFileSystemDir other(work);
    if (!other.available) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    const fs::path& dir = other.path;
    const std::string shmConf = (dir / "httpd.conf").string();
    writeFile(shmConf, CONF_TEXT);
    fs::permissions(shmConf, fs::perms::owner_read | fs::perms::owner_write);
    writeFile(dataFile("httpd.cfg"), shmConf + "\n");

    const auto result = run("1\n2\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHED);
    EXPECT_EQ(readFile(shmConf), replaceAll(SHOP_CONF, "shop", "blog"));
    EXPECT_EQ(fs::status(shmConf).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

// Every way the new file can fail to be complete leaves the old one as it
// was, byte for byte, and no temporary file behind.
TEST_F(SwitchTest, AFailedRewriteLeavesTheConfigurationUntouched) {
    const std::string temporary = dataFile("httpd-temp.cfg").string();
    const struct {
        const char* what;
        std::string wrapper;
        std::string error;
    } cases[] = {
        {"full disk", "strace -f -qq -o /dev/null -e trace=write -e inject=write:error=ENOSPC -P " + temporary,
         ERROR_8},
        {"flush fails", "strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EIO -P " + temporary, ERROR_8},
        {"close fails", "strace -f -qq -o /dev/null -e trace=close -e inject=close:error=EIO -P " + temporary, ERROR_8},
        {"rename fails",
         "strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 -e "
         "inject=rename,renameat,renameat2:error=EACCES",
         ERROR_8},
        // The configuration is opened and read once by the start-up check,
        // once by the check before the switch, then for the rewrite.
        {"read fails", "strace -f -qq -o /dev/null -e trace=read -e inject=read:error=EIO:when=3 -P " + conf, ERROR_7},
        {"conf vanishes", "strace -f -qq -o /dev/null -e trace=openat -e inject=openat:error=ENOENT:when=3 -P " + conf,
         ERROR_7},
    };
    for (const auto& c : cases) {
        const auto result = runProgram(work, "1\n1\n", {}, c.wrapper);
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + fatal(c.error)) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(readFile(conf), CONF_TEXT) << c.what;
        EXPECT_FALSE(fs::exists(temporary)) << c.what;
    }
}
#endif

}  // namespace
}  // namespace docroot::testing
