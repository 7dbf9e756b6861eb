// Switching through option 1 with the built program. No service manager
// answers here, so every switch ends on the restart's failure path after
// the configuration has been replaced.

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST =
    "\nPlease choose a project to switch to:\n 0. << Cancel >>\n 1. Shop\n 2. Blog\n\nChoice: ";

const std::string SHOP_CONF = lfLines({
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

// Every line keeps its own line end, on every platform: the file is the
// same but for the two lines that name the document root.
TEST_F(SwitchTest, EveryLineKeepsItsOwnLineEnd) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"CR LF", replaceAll(CONF_TEXT, "\n", "\r\n"), replaceAll(SHOP_CONF, "\n", "\r\n")},
        {"LF", CONF_TEXT, SHOP_CONF},
        {"mixed, the last line without an end",
         "DocumentRoot \"c:/wamp/www/\"\r\n<Directory />\n</Directory>\r\r\n  <directory c:/wamp/www>\n</Directory>",
         "DocumentRoot \"c:\\wamp\\www\\shop\"\r\n<Directory />\n</Directory>\r\r\n  <directory \"c:\\wamp\\www\\shop\">\n"
         "</Directory>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(conf, c.before);
        const auto result = run("1\n1\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHED);
        EXPECT_EQ(readFile(conf), c.after);
    }
}

TEST_F(SwitchTest, ATemporaryFileThatCannotBeCreatedIsFatalAndChangesNothing) {
    fs::create_directory(dataFile("httpd-temp.cfg"));
    const auto result = run("1\n2\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + fatal(ERROR_8) +
                                 reasonLine(dataName("httpd-temp.cfg"), DIRECTORY_AS_FILE));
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

// A link at the configuration stays a link: the file it leads to is
// replaced, and a copy across file systems is made beside that file.
TEST_F(SwitchTest, ALinkAtTheConfigurationStaysAndTheFileItLeadsToIsReplaced) {
    const OtherFileSystemDir other(work);
    const fs::path dir = temp.path / "linked";
    struct Link {
        fs::path at;
        fs::path to;
    };
    struct Case {
        const char* what;
        fs::path file;
        std::vector<Link> links;  // the first is the stored location
    };
    std::vector<Case> cases = {
        {"one link", dir / "real" / "httpd.conf", {{dir / "httpd.conf", dir / "real" / "httpd.conf"}}},
        {"a chain of two relative links",
         dir / "real" / "main.conf",
         {{dir / "httpd.conf", "middle.conf"}, {dir / "middle.conf", "real/main.conf"}}},
        {"a link up and down the tree",
         dir / "real" / "httpd.conf",
         {{dir / "sub" / "httpd.conf", "../real/httpd.conf"}}},
    };
    if (other.available) {
        cases.push_back({"a link to another file system",
                         other.path / "httpd.conf",
                         {{dir / "httpd.conf", other.path / "httpd.conf"}}});
    }
    for (const auto& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir / "real");
        fs::create_directories(dir / "sub");
        writeFile(c.file, CONF_TEXT);
        for (const auto& link : c.links) {
            fs::create_symlink(link.to, link.at);
        }
        writeFile(dataFile("httpd.cfg"), fileLines({c.links.front().at.string()}));

        const auto result = run("1\n1\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + SWITCHED) << c.what;
        EXPECT_EQ(readFile(c.file), SHOP_CONF) << c.what;
        for (const auto& link : c.links) {
            EXPECT_TRUE(fs::is_symlink(link.at)) << c.what << ": " << link.at;
            EXPECT_EQ(fs::read_symlink(link.at), link.to) << c.what;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(c.file.parent_path()), fs::directory_iterator()), 1)
            << c.what << ": something left beside the file";
        EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg"))) << c.what;
        fs::remove(c.file);
    }
}

// Root replaces a file of another user's: it stays theirs, on the same file
// system as on another.
TEST_F(SwitchTest, TheReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file as another user";
    }
    const OtherFileSystemDir other(work);
    std::vector<std::string> files = {conf};
    if (other.available) {
        files.push_back((other.path / "httpd.conf").string());
    }
    for (const auto& file : files) {
        writeFile(file, CONF_TEXT);
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        writeFile(dataFile("httpd.cfg"), fileLines({file}));
        run("1\n1\n");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(readFile(file), SHOP_CONF) << file;
        EXPECT_EQ(info.st_uid, 65534u) << file;
        EXPECT_EQ(info.st_gid, 65534u) << file;
    }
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
    const std::string temporaryName = dataName("httpd-temp.cfg");
    const struct {
        const char* what;
        std::string wrapper;
        std::string error;
        std::string reason;  // none where the file does not exist
    } cases[] = {
        {"full disk", "strace -f -qq -o /dev/null -e trace=write -e inject=write:error=ENOSPC -P " + temporary, ERROR_8,
         reasonLine(temporaryName, ENOSPC)},
        // The new file is flushed and closed as it is put in place: the
        // other files are then still as they were, and the user is told so.
        {"flush fails", "strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EIO -P " + temporary, ERROR_8,
         reasonLine(temporaryName, EIO) + NOTHING_CHANGED},
        {"close fails", "strace -f -qq -o /dev/null -e trace=close -e inject=close:error=EIO -P " + temporary, ERROR_8,
         reasonLine(temporaryName, EIO) + NOTHING_CHANGED},
        {"rename fails",
         "strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 -e "
         "inject=rename,renameat,renameat2:error=EACCES",
         ERROR_8, reasonLine(conf, EACCES) + NOTHING_CHANGED},
        // The configuration is opened and read once by the start-up check,
        // once by the check before the switch, then for the rewrite.
        {"read fails", "strace -f -qq -o /dev/null -e trace=read -e inject=read:error=EIO:when=3 -P " + conf, ERROR_7,
         reasonLine(conf, EIO)},
        {"conf vanishes", "strace -f -qq -o /dev/null -e trace=openat -e inject=openat:error=ENOENT:when=3 -P " + conf,
         ERROR_7, ""},
    };
    for (const auto& c : cases) {
        const auto result = runProgram(work, "1\n1\n", {}, c.wrapper);
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + SWITCH_LIST + fatal(c.error) + c.reason) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(readFile(conf), CONF_TEXT) << c.what;
        EXPECT_FALSE(fs::exists(temporary)) << c.what;
    }
}
#endif

}  // namespace
}  // namespace docroot::testing
