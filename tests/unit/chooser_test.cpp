/*
 * Feeds typed input to the project chooser through a captured console and compares both the
 * returned index and every character printed. A number on the list comes back less one, so "3"
 * gives 2, while 0 and the end of the input both give CANCEL. A line it cannot use brings the
 * error and the whole list again, which is why the expected outputs are built by joining LIST3 and
 * INVALID.
 */
#include "app/chooser.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace docroot {
namespace {

ProjectList projectsNamed(int count) {
    ProjectList projects;
    for (int i = 1; i <= count; ++i) {
        projects.push_back({"P" + std::to_string(i), "src", "{PROJECT_NAME}P" + std::to_string(i)});
    }
    return projects;
}

const std::string LIST3 = "\nPick:\n 0. << Cancel >>\n 1. P1\n 2. P2\n 3. P3\n\nChoice: ";
const std::string INVALID = "\nPlease enter a valid choice.\n";

// Text after the digits is ignored, so " 2x" picks 2. "99999999999" does not fit a 32-bit int and
// counts as invalid; the input then ends, which cancels.
TEST(ChooseProject, AnswersEachInputWithAnIndexCancelOrTheListAgain) {
    const struct {
        std::string input;
        int result;
        std::string output;
    } cases[] = {
        {"1\n", 0, LIST3},
        {"3\n", 2, LIST3},
        {" 2x\n", 1, LIST3},
        {"0\n", CANCEL, LIST3},
        {"", CANCEL, LIST3},
        {"4\n0\n", CANCEL, LIST3 + INVALID + LIST3},
        {"-1\n2\n", 1, LIST3 + INVALID + LIST3},
        {"abc\n\n3", 2, LIST3 + INVALID + LIST3 + INVALID + LIST3},
        {"99999999999\n", CANCEL, LIST3 + INVALID + LIST3},
    };
    const ProjectList projects = projectsNamed(3);
    for (const auto& c : cases) {
        testing::CapturedConsole console(c.input);
        EXPECT_EQ(chooseProject(console.console, projects, "Pick:"), c.result) << c.input;
        EXPECT_EQ(console.output(), c.output) << c.input;
    }
}

// The space stands before 10 as well, so the two-digit lines do not align: " 10." but "11.".
TEST(ChooseProject, PadsTheNumbersOneToTen) {
    testing::CapturedConsole console("12\n");
    EXPECT_EQ(chooseProject(console.console, projectsNamed(12), "Pick:"), 11);
    EXPECT_EQ(console.output(),
              "\nPick:\n 0. << Cancel >>\n 1. P1\n 2. P2\n 3. P3\n 4. P4\n 5. P5\n 6. P6\n 7. P7\n 8. P8\n 9. P9\n"
              " 10. P10\n11. P11\n12. P12\n\nChoice: ");
}

TEST(ChooseProject, ListsSameNamedProjectsUnderTheirOwnNumbers) {
    testing::CapturedConsole console("2\n");
    ProjectList projects = {{"Shop", "a", "{PROJECT_NAME}Shop"}, {"Shop", "b", "{PROJECT_NAME}Shop"}};
    EXPECT_EQ(chooseProject(console.console, projects, "Pick:"), 1);
    EXPECT_EQ(console.output(), "\nPick:\n 0. << Cancel >>\n 1. Shop\n 2. Shop\n\nChoice: ");
}

TEST(ChooseProject, ReturnsCancelForAnEmptyListWithoutReading) {
    testing::CapturedConsole console("1\n");
    EXPECT_EQ(chooseProject(console.console, {}, "Pick:"), CANCEL);
    EXPECT_EQ(console.output(), "\n<< Oops! No projects are in the system. >>");
    std::string unread;
    // The "1" must still be waiting, which shows that the empty list asked nothing.
    EXPECT_TRUE(readLine(console.console.input, unread));
    EXPECT_EQ(unread, "1");
}

}  // namespace
}  // namespace docroot
