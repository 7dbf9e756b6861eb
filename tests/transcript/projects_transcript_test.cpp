// Adding and deleting projects through the built program.
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

// Three entries as the tool writes them, each after an empty line.
const std::string THREE = fileLines({"", "{PROJECT_NAME}A", "{PROJECT_SRC}a", "", "{PROJECT_NAME}B", "{PROJECT_SRC}b",
                                     "", "{PROJECT_NAME}C", "{PROJECT_SRC}c"});

using ProjectsTest = TranscriptTest;

// The script runs one session: 2 adds, 3 opens the delete list, 0 cancels it and 5 ends the
// program. Blanks around an answer go, so "  My Shop  " is stored as "My Shop", while the space
// inside and the closing backslash of the path stay. The expected file begins with an empty line,
// because a new entry brings its own separator even when nothing stands before it.
TEST_F(ProjectsTest, AddingStoresTheTrimmedAnswersAsANewEntry) {
    const auto result = run("2\n  My Shop  \n  c:\\wamp\\www\\shop\\  \n3\n0\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + ADDED + MENU_TEXT +
                                 chooserList("delete", {"My Shop"}) + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("projects.cfg"), fileLines({"", "{PROJECT_NAME}My Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop\\"}));
}

// An empty or blank answer, or a path with a double quote (cmd.exe's
// reading of "C:\shop\"), gets the same question again. The rest of the
// dialogue is as it was: a person sees the list right after, so a name in
// use or with a tab inside is taken.
TEST_F(ProjectsTest, AddingAsksAgainForAnEmptyOrBlankAnswerAndForAQuoteInThePath) {
    writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\shop"}));
    // Name answers: an empty one, three spaces and a tab with a space are refused, then SHOP is
    // taken. Folder answers: an empty one, two spaces and three with a double quote (alone as a
    // pair, at the end, in the middle) are refused, then c:\www\shop is taken. The second 2 adds a
    // name with a tab inside, which is accepted at the first try.
    const auto result =
        run("2\n\n   \n\t \nSHOP\n\n  \n\"\"\nc:\\www\\shop\"\nc:\\www\\\"shop\nc:\\www\\shop\n"
            "2\nMy\tShop\nc:\\www\\my\n3\n0\n5\n");
    // Three refused names and the good one make four name prompts; five refused folders and the
    // good one make six folder prompts. No other text comes between them, so a refusal shows as
    // nothing but the repeated question.
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + NAME_PROMPT + NAME_PROMPT + NAME_PROMPT +
                                 DIR_PROMPT + DIR_PROMPT + DIR_PROMPT + DIR_PROMPT + DIR_PROMPT + DIR_PROMPT + ADDED +
                                 MENU_TEXT + NAME_PROMPT + DIR_PROMPT + ADDED + MENU_TEXT +
                                 chooserList("delete", {"Shop", "SHOP", "My\tShop"}) + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    // The first entry, written here without an empty line before it, keeps its form: adding leaves
    // the existing lines alone and puts each new entry, with its separator, at the end.
    EXPECT_EQ(data("projects.cfg"),
              fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\shop", "", "{PROJECT_NAME}SHOP",
                         "{PROJECT_SRC}c:\\www\\shop", "", "{PROJECT_NAME}My\tShop", "{PROJECT_SRC}c:\\www\\my"}));
}

TEST_F(ProjectsTest, AnEntryAddedAfterAnUnterminatedLastLineStartsOnItsOwnLine) {
    // The file ends right after "a", with no line ending. The empty string that opens the expected
    // addition contributes just a line ending, which here closes the old last line instead of
    // making an empty one. Without it the new name would run on as "{PROJECT_SRC}a{PROJECT_NAME}B"
    // and the list below could not show B.
    writeFile(dataFile("projects.cfg"), "{PROJECT_NAME}A\n{PROJECT_SRC}a");
    const auto result = run("2\nB\nb\n3\n0\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + ADDED + MENU_TEXT +
                                 chooserList("delete", {"A", "B"}) + MENU_TEXT);
    EXPECT_EQ(data("projects.cfg"),
              "{PROJECT_NAME}A\n{PROJECT_SRC}a" + fileLines({"", "{PROJECT_NAME}B", "{PROJECT_SRC}b"}));
}

TEST_F(ProjectsTest, EndOfInputWhileAddingStoresNothing) {
    // Input stops once at the name question and once at the folder question. Both count as a
    // normal end with status 0, and a name without a folder must not reach the file.
    for (const char* input : {"2\n", "2\nName\n"}) {
        const auto result = run(input);
        EXPECT_EQ(result.status, 0) << input;
        EXPECT_EQ(data("projects.cfg"), "") << input;
    }
    // Nothing follows the unanswered question: neither an error nor another menu.
    EXPECT_EQ(run("2\nName\n").output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT);
}

// The first and the last entry are each deleted from a fresh copy of the three. The expected
// remains hold no empty lines although the start had three, since deleting writes out the kept
// lines anew.
TEST_F(ProjectsTest, DeletingRewritesTheFileWithoutTheEntryAndWithoutEmptyLines) {
    const struct {
        const char* choice;
        std::string left;
    } cases[] = {
        {"1", fileLines({"{PROJECT_NAME}B", "{PROJECT_SRC}b", "{PROJECT_NAME}C", "{PROJECT_SRC}c"})},
        {"3", fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}a", "{PROJECT_NAME}B", "{PROJECT_SRC}b"})},
    };
    for (const auto& c : cases) {
        writeFile(dataFile("projects.cfg"), THREE);
        const auto result = run(std::string("3\n") + c.choice + "\n5\n");
        EXPECT_EQ(result.output,
                  BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "C"}) + DELETED + MENU_TEXT);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(data("projects.cfg"), c.left) << c.choice;
        // The remaining lines go through temp.cfg, which must be gone once the deletion has
        // succeeded.
        EXPECT_FALSE(fs::exists(dataFile("temp.cfg")));
    }
}

TEST_F(ProjectsTest, DeletingRemovesEveryEntryWithTheSameNameLine) {
    writeFile(dataFile("projects.cfg"),
              fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}1", "{PROJECT_NAME}B", "{PROJECT_SRC}b", "{PROJECT_NAME}A",
                         "{PROJECT_SRC}2", "{PROJECT_NAME} B", "{PROJECT_SRC}spaced"}));
    // Number 3 is the second A, with source 2, yet the first A with source 1 goes too, because the
    // match is on the name line. The fourth entry is listed as "B" like the second, but its line
    // has a space after the tag, so the two are different names when lines are compared.
    const auto result = run("3\n3\n5\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "A", "B"}) + DELETED + MENU_TEXT);
    EXPECT_EQ(data("projects.cfg"),
              fileLines({"{PROJECT_NAME}B", "{PROJECT_SRC}b", "{PROJECT_NAME} B", "{PROJECT_SRC}spaced"}));
}

// A hand-edited file: deleting pairs the lines into entries exactly as the
// list does, and removes only the chosen entries' two lines. Lines that
// belong to no entry stay where they are (empty ones are dropped).
TEST_F(ProjectsTest, DeletingRemovesOnlyWholeEntriesAsTheListPairsThem) {
    // Each case gives the file at the start, the list it must produce, the number chosen and the
    // lines left. The list is part of the check because it shows the pairing: a name line counts
    // as an entry when a source line comes directly after it. In the first case X is followed by
    // Y, so the list is Y, X; choosing 2 removes the last two lines and leaves the lone X at the
    // top.
    const struct {
        const char* what;
        std::string file;
        std::string list;
        const char* choice;
        std::string left;
    } cases[] = {
        {"a name line without a source line, then an entry of the same name",
         fileLines({"{PROJECT_NAME}X", "{PROJECT_NAME}Y", "{PROJECT_SRC}y", "{PROJECT_NAME}X", "{PROJECT_SRC}x"}),
         chooserList("delete", {"Y", "X"}), "2", fileLines({"{PROJECT_NAME}X", "{PROJECT_NAME}Y", "{PROJECT_SRC}y"})},
        {"the same name line twice in a row",
         fileLines({"{PROJECT_NAME}A", "{PROJECT_NAME}A", "{PROJECT_SRC}a", "{PROJECT_NAME}B", "{PROJECT_SRC}b"}),
         chooserList("delete", {"A", "B"}), "1", fileLines({"{PROJECT_NAME}A", "{PROJECT_NAME}B", "{PROJECT_SRC}b"})},
        {"a name line last", fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}a", "", "{PROJECT_NAME}A"}),
         chooserList("delete", {"A"}), "1", fileLines({"{PROJECT_NAME}A"})},
        {"a name line, an empty line, a source line",
         fileLines({"{PROJECT_NAME}A", "", "{PROJECT_SRC}a", "{PROJECT_NAME}A", "{PROJECT_SRC}b"}),
         chooserList("delete", {"A"}), "1", fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}a"})},
        {"stray source lines",
         fileLines({"{PROJECT_SRC}s", "{PROJECT_NAME}A", "{PROJECT_SRC}a", "{PROJECT_SRC}extra", "{PROJECT_NAME}B",
                    "{PROJECT_SRC}b"}),
         chooserList("delete", {"A", "B"}), "1",
         fileLines({"{PROJECT_SRC}s", "{PROJECT_SRC}extra", "{PROJECT_NAME}B", "{PROJECT_SRC}b"})},
        {"duplicates, one of them after a stray name line",
         fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}1", "note", "{PROJECT_NAME}A", "{PROJECT_NAME}A", "{PROJECT_SRC}2",
                    "{PROJECT_NAME}B", "{PROJECT_SRC}b"}),
         chooserList("delete", {"A", "A", "B"}), "2",
         fileLines({"note", "{PROJECT_NAME}A", "{PROJECT_NAME}B", "{PROJECT_SRC}b"})},
    };
    // Every round writes its own starting file, so no case depends on what an earlier one left;
    // the label after each check tells which case failed.
    for (const auto& c : cases) {
        writeFile(dataFile("projects.cfg"), c.file);
        const auto result = run(std::string("3\n") + c.choice + "\n5\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + c.list + DELETED + MENU_TEXT) << c.what;
        EXPECT_EQ(data("projects.cfg"), c.left) << c.what;
    }
}

TEST_F(ProjectsTest, CancellingOrAnEmptyListChangesNothing) {
    writeFile(dataFile("projects.cfg"), THREE);
    auto result = run("3\n0\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "C"}) + MENU_TEXT);
    // The three empty lines are still there, which shows that cancelling does not rewrite the
    // file: a rewrite would have dropped them.
    EXPECT_EQ(data("projects.cfg"), THREE);

    // Empty lines alone make no entry, so the list is replaced by a message and the menu returns
    // at once. The 7 is therefore read as a menu option, not as a project number, and gets the
    // invalid-option text.
    writeFile(dataFile("projects.cfg"), "\n\n");
    result = run("3\n7\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + "\n<< Oops! No projects are in the system. >>" + MENU_TEXT +
                                 INVALID_TEXT + MENU_TEXT);
    EXPECT_EQ(data("projects.cfg"), "\n\n");
}

TEST_F(ProjectsTest, DeletingFailsSafelyWhenTheTemporaryFileCannotBeCreated) {
    writeFile(dataFile("projects.cfg"), THREE);
    // A directory under the temporary file's name makes opening it for writing fail, whatever
    // rights the user running the test has. The failure comes before the project file is touched,
    // so its content must be unchanged.
    fs::create_directory(dataFile("temp.cfg"));
    // No 5 is needed to finish: the error itself ends the program, with status 1.
    const auto result = run("3\n2\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "C"}) + fatal(ERROR_3) +
                                 reasonLine(dataName("temp.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("projects.cfg"), THREE);
}

#ifndef _WIN32
TEST_F(ProjectsTest, AFailedWriteWhileDeletingLeavesTheProjectFileAsItWas) {
    writeFile(dataFile("projects.cfg"), THREE);
    // Unlike the directory in the test above, /dev/full can be opened; it is writing that fails,
    // with ENOSPC. With buffered output such an error may show up as late as the flush or close,
    // so the result has to be checked there before the project file is replaced.
    fs::create_symlink("/dev/full", dataFile("temp.cfg"));
    const auto result = run("3\n2\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "C"}) + fatal(ERROR_3) +
                                 reasonLine(dataName("temp.cfg"), ENOSPC));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("projects.cfg"), THREE);
}

// The list the chooser shows is the one read when the menu came; another
// window changes the project file while it is shown (the script waits for
// the list). The chosen entry is looked up again before the change: where
// it has gone, or its folder changed, nothing changes and the menu comes
// again; where only others changed, the chosen one is switched to or deleted
// whatever its number now.
TEST_F(ProjectsTest, AChoiceFromAListChangedMeanwhileActsOnlyOnTheEntryAsShown) {
    // The list offers A, B and C, and every case chooses 2, which is B as shown. In withoutA the
    // same B has moved to number 1 and number 2 is now C, so acting on the bare number would hit
    // the wrong project. In bMoved the name is still there but its folder differs, which counts as
    // gone.
    const std::string shown = fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}c:\\www\\a", "{PROJECT_NAME}B",
                                         "{PROJECT_SRC}c:\\www\\b", "{PROJECT_NAME}C", "{PROJECT_SRC}c:\\www\\c"});
    const std::string withoutB =
        fileLines({"{PROJECT_NAME}A", "{PROJECT_SRC}c:\\www\\a", "{PROJECT_NAME}C", "{PROJECT_SRC}c:\\www\\c"});
    const std::string bMoved = replaceAll(shown, "c:\\www\\b", "c:\\www\\b2");
    const std::string withoutA =
        fileLines({"{PROJECT_NAME}B", "{PROJECT_SRC}c:\\www\\b", "{PROJECT_NAME}C", "{PROJECT_SRC}c:\\www\\c"});
    const std::string gone = "\nThat project is no longer in the list.\n";
    // The configuration expected after switching to B: the quoted old folder is replaced by B's
    // folder, with backslashes just as the project file has them.
    const std::string bConf = replaceAll(CONF_TEXT, "\"c:/wamp/www/\"", "\"c:\\www\\b\"");
    // After a successful switch no menu follows, so that case expects SWITCHED alone; the other
    // outcomes return to the menu, where the script's 5 ends the program.
    const struct {
        const char* what;
        char option;
        std::string edited;
        std::string said;  // after the list
        std::string projectsLeft;
        std::string confLeft;
    } cases[] = {
        {"switch, the entry deleted", '1', withoutB, gone + MENU_TEXT, withoutB, CONF_TEXT},
        {"switch, its folder changed", '1', bMoved, gone + MENU_TEXT, bMoved, CONF_TEXT},
        {"switch, another entry deleted", '1', withoutA, SWITCHED, withoutA, bConf},
        {"delete, the entry deleted", '3', withoutB, gone + MENU_TEXT, withoutB, CONF_TEXT},
        {"delete, its folder changed", '3', bMoved, gone + MENU_TEXT, bMoved, CONF_TEXT},
        {"delete, another entry deleted", '3', withoutA, DELETED + MENU_TEXT,
         fileLines({"{PROJECT_NAME}C", "{PROJECT_SRC}c:\\www\\c"}), CONF_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(conf, CONF_TEXT);
        writeFile(dataFile("projects.cfg"), shown);
        writeFile(temp.path / "edited.cfg", c.edited);
        // The order of the steps matters. The script sends the menu option, waits until the list
        // appears in the program's output, swaps the project file and then sends the 2. If all
        // input were sent at once, the choice could be read before the file had changed and the
        // test would pass or fail by chance.
        const auto result =
            runProgramScripted(work, std::string("printf '") + c.option +
                                         "\\n'\n"
                                         "until grep -q 'choose a project' \"$OUT\"; do sleep 0.02; done\n"
                                         "cp ../edited.cfg data/projects.cfg\n"
                                         "printf '2\\n5\\n'\n");
        // The list still names all three projects in every case, since the file is swapped after
        // it has been printed.
        const std::string list = chooserList(c.option == '1' ? "switch to" : "delete", {"A", "B", "C"});
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + list + c.said);
        EXPECT_EQ(data("projects.cfg"), c.projectsLeft);
        EXPECT_EQ(readFile(conf), c.confLeft);
    }
}

TEST_F(ProjectsTest, AFailedAppendIsReported) {
    // strace makes write calls fail with ENOSPC, and -P limits this to temp.cfg, so the prompts
    // and the error text still get out. Its own messages are kept away from the output being
    // compared by -qq and -o /dev/null.
    const std::string strace =
        "strace -f -qq -o /dev/null -e trace=write -e inject=write:error=ENOSPC -P " + dataFile("temp.cfg").string();
    const auto result = runProgram(work, "2\nA\na\n", {}, strace);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + fatal(ERROR_2) +
                                 reasonLine(dataName("temp.cfg"), ENOSPC));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("projects.cfg"), "");
    // A failed addition removes its temporary file and leaves the project file without any part of
    // the new entry.
    EXPECT_FALSE(fs::exists(dataFile("temp.cfg")));
}

// As an ordinary user the files may be readable but not writable. The
// program is copied where that user can reach it, wherever the build is.
TEST_F(ProjectsTest, FilesTheUserMayNotWriteAreFatal) {
    // Switching to another user id needs privileges, so the test has to be started with them.
    // Clearing the supplementary groups keeps an inherited group from granting access that the
    // permissions below are meant to deny.
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    const fs::path program = temp.path / "docroot-switch";
    fs::copy_file(DOCROOT_SWITCH_EXE, program);
    writeFile(dataFile("projects.cfg"), THREE);
    fs::permissions(temp.path, fs::perms::all);
    fs::permissions(dataFile("projects.cfg"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The other user may list and enter the data folder but not create files in it. Reading
    // projects.cfg therefore works, and the first thing to fail is creating temp.cfg, which is the
    // name and the EACCES reason expected in both runs.
    fs::permissions(work / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // Both questions are asked and answered before the error, as storing is the first step that
    // needs write access.
    auto result = runProgram(work, "2\nD\nd\n", {}, nobody, program);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + fatal(ERROR_2) +
                                 reasonLine(dataName("temp.cfg"), EACCES));
    EXPECT_EQ(result.status, 1);

    // The second run needs no new setup because the first changed nothing. The list is still
    // shown, and the failure comes after the choice, with the error for deleting instead of the
    // one for adding.
    result = runProgram(work, "3\n1\n", {}, nobody, program);
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "C"}) + fatal(ERROR_3) +
                                 reasonLine(dataName("temp.cfg"), EACCES));
    EXPECT_EQ(result.status, 1);
    // Checked once at the end, this covers both runs: neither the addition nor the deletion may
    // have altered the file.
    EXPECT_EQ(data("projects.cfg"), THREE);
}
#endif

}  // namespace
}  // namespace docroot::testing
