// Start-up, the main menu and the location dialogue, driven through the
// built program.
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

using StartupTest = TranscriptTest;

TEST_F(StartupTest, FirstStartAsksForTheLocationAndStoresIt) {
    writeFile(dataFile("httpd.cfg"), "");
    const auto result = run("  " + conf + " \n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("httpd.cfg"), fileLines({conf}));
    EXPECT_FALSE(fs::exists(dataFile("httpd-out.cfg")));
}

TEST_F(StartupTest, ExitChoicesEndAtOnceWithStatusZero) {
    for (const char* input : {"5\n", "05\n", "   5\n", "5x\n", "+5", ""}) {
        const auto result = run(input);
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT) << input;
        EXPECT_EQ(result.status, 0) << input;
    }
}

TEST_F(StartupTest, InvalidChoicesShowTheMenuAgain) {
    const auto result = run("0\n-1\n6\n42\nabc\n\n99999999999\n5\n");
    std::string expected = BANNER_TEXT;
    for (int i = 0; i < 7; ++i) {
        expected += MENU_TEXT + INVALID_TEXT;
    }
    EXPECT_EQ(result.output, expected + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
}

TEST_F(StartupTest, TheDialogueRepeatsUntilAUsablePathIsTyped) {
    const std::string other = (temp.path / "other" / "httpd.conf").string();
    fs::create_directories(temp.path / "other");
    writeFile(other, "<Directory \"c:/x\">\r\nDocumentRoot \"c:/x\"\r\n");
    const std::string folder = (temp.path / "other").string();
    const auto result = run("4\n" + (temp.path / "httpd.conf").string() + "\n" + folder + "\n" + other + "\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + NOT_VALID_TEXT + LOCATION_PROMPT +
                                 NOT_VALID_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(data("httpd.cfg"), fileLines({other}));
}

// Option 4 has a way back: an empty line, where the location in use is
// usable. At the start, where it is not, the empty line is no answer.
TEST_F(StartupTest, AnEmptyLocationGoesBackToTheMenuWhereTheStoredOneIsUsable) {
    auto result = run("4\n\n4\n \t \n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + MENU_TEXT + LOCATION_PROMPT + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("httpd.cfg"), conf + std::string(LINE_END));

    writeFile(dataFile("httpd.cfg"), "");
    result = run("\n" + conf + "\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + LOCATION_PROMPT + NOT_VALID_TEXT + LOCATION_PROMPT +
                                 LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(data("httpd.cfg"), fileLines({conf}));
}

TEST_F(StartupTest, TheStoredLocationIsReadAsStoredAndCheckedAtStart) {
    // Only the first line counts, and trailing spaces make it a different path.
    writeFile(dataFile("httpd.cfg"), conf + " \nignored\n");
    const auto result = run(conf + "\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(data("httpd.cfg"), fileLines({conf}));
}

TEST_F(StartupTest, EndOfInputInTheDialogueEndsWithStatusOneAndKeepsTheFile) {
    writeFile(dataFile("httpd.cfg"), "old\n");
    const auto result = run("nothing/httpd.conf\n");
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + LOCATION_PROMPT + NOT_VALID_TEXT + LOCATION_PROMPT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("httpd.cfg"), "old\n");
}

TEST_F(StartupTest, MissingDataFilesAreFatal) {
    fs::remove(dataFile("projects.cfg"));
    auto result = run("5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + fatal(ERROR_1));
    EXPECT_EQ(result.status, 1);

    fs::create_directory(dataFile("projects.cfg"));
    result = run("5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + fatal(ERROR_1) + reasonLine(dataName("projects.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);

    fs::remove(dataFile("httpd.cfg"));
    result = run("5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + fatal(ERROR_4));
    EXPECT_EQ(result.status, 1);
}

// Started elsewhere, the menus find the data folder as the command line
// does: here through the environment variable.
TEST_F(StartupTest, TheMenusFindTheDataFolderFromAnyWorkingFolder) {
    const fs::path elsewhere = temp.path / "elsewhere";
    fs::create_directories(elsewhere);
    writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\shop"}));
    auto result = runProgram(elsewhere, "3\n0\n5\n", {"DOCROOT_SWITCH_DATA=" + (work / "data").string()});
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("delete", {"Shop"}) + MENU_TEXT);
    EXPECT_EQ(result.status, 0);

    result = runProgram(elsewhere, "5\n");
    EXPECT_TRUE(result.output.starts_with(BANNER_TEXT + fatal(ERROR_1) +
                                          "  No data folder: neither projects.cfg nor "
                                          "httpd.cfg is in " +
                                          (elsewhere / "data").string() + " or "))
        << result.output;
    EXPECT_EQ(result.status, 1);
}

TEST_F(StartupTest, TheTemporaryLocationFileThatCannotBeCreatedIsFatal) {
    fs::create_directory(dataFile("httpd-out.cfg"));
    const auto result = run("4\n" + conf + "\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + fatal(ERROR_6) +
                                 reasonLine(dataName("httpd-out.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("httpd.cfg"), fileLines({conf}));
}

#ifndef _WIN32
TEST_F(StartupTest, AFailedWriteOfTheLocationLeavesTheOldFile) {
    writeFile(dataFile("httpd.cfg"), "old\n");
    fs::create_symlink("/dev/full", dataFile("httpd-out.cfg"));
    const auto result = run(conf + "\n");
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + LOCATION_PROMPT + fatal(ERROR_6) +
                                 reasonLine(dataName("httpd-out.cfg"), ENOSPC));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("httpd.cfg"), "old\n");
}

// The location that cannot be used says why where the file is there but
// cannot be read, or what it lacks where it has nothing a switch could point
// at; a missing one or a wrong name says nothing more.
TEST_F(StartupTest, AnUnreadableLocationSaysWhy) {
    const fs::path others = temp.path / "others";
    fs::create_directories(others);
    const std::string missing = (others / "missing" / "httpd.conf").string();
    const std::string lacking = (others / "httpd.conf").string();
    writeFile(lacking, "Listen 80\n<VirtualHost *:80>\nServerName shop.test\nDocumentRoot \"c:/x\"\n</VirtualHost>\n");
    const std::string good = (temp.path / "conf" / "good-httpd.conf").string();
    writeFile(good, CONF_TEXT);
    const std::string denied = "strace -f -qq -o /dev/null -e trace=openat -e inject=openat:error=EACCES -P " + conf;
    // LeakSanitizer cannot work under strace, and would spoil the exit status.
    const auto result = runProgram(work, conf + "\n" + missing + "\nhttpd.conf\n" + lacking + "\n" + good + "\n5\n",
                                   {"ASAN_OPTIONS=detect_leaks=0"}, denied);
    EXPECT_EQ(result.output, BANNER_TEXT + NOT_FOUND_TEXT + reasonLine(conf, EACCES) + LOCATION_PROMPT +
                                 NOT_VALID_TEXT + reasonLine(conf, EACCES) + LOCATION_PROMPT + NOT_VALID_TEXT +
                                 LOCATION_PROMPT + NOT_VALID_TEXT + LOCATION_PROMPT + NOT_VALID_TEXT +
                                 "The main server has no DocumentRoot, and no virtual host answers localhost.\n" +
                                 LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("httpd.cfg"), fileLines({good}));
}

// The location in use is gone by the time option 4 is chosen: there is no
// way back to it, and an empty line is asked again.
TEST_F(StartupTest, AnEmptyLocationIsAskedAgainWhereTheOneInUseIsGone) {
    const std::string other = (temp.path / "conf" / "other-httpd.conf").string();
    writeFile(other, CONF_TEXT);
    const auto result = runProgramScripted(work,
                                           "until grep -q 'Choice: ' \"$OUT\"; do sleep 0.02; done\n"
                                           "rm '" +
                                               conf +
                                               "'\n"
                                               "printf '4\\n\\n%s\\n5\\n' '" +
                                               other + "'\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + NOT_VALID_TEXT + LOCATION_PROMPT +
                                 LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(data("httpd.cfg"), fileLines({other}));
}

// The data files vanish while the program waits at the menu: the script
// waits for the prompt before it removes them and answers.
TEST_F(StartupTest, DataFilesRemovedWhileRunningAreFatalWhenNextNeeded) {
    auto result = runProgramScripted(work,
                                     "until grep -q 'Choice: ' \"$OUT\"; do sleep 0.02; done\n"
                                     "rm data/httpd.cfg\n"
                                     "printf '4\\n%s\\n' '" +
                                         conf + "'\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + fatal(ERROR_5));
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(dataFile("httpd.cfg")));

    writeFile(dataFile("httpd.cfg"), conf + "\n");
    result = runProgramScripted(work,
                                "until grep -q 'Choice: ' \"$OUT\"; do sleep 0.02; done\n"
                                "rm data/projects.cfg\n"
                                "printf '7\\n'\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + INVALID_TEXT + fatal(ERROR_1));
    EXPECT_EQ(result.status, 1);
}
#endif

}  // namespace
}  // namespace docroot::testing
