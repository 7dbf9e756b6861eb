// Every path of a session through memcheck, on the build without the
// sanitizers (valgrind cannot run a sanitized program): adding, switching,
// deleting, changing the location, a fatal end.
#include <iostream>

#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

constexpr int MEMCHECK_ERROR = 99;

class ValgrindTest : public TranscriptTest {
protected:
    RunResult underMemcheck(std::string_view input) {
        const fs::path log = temp.path / "memcheck.log";
        const auto result =
            runProgram(work, input, {},
                       "valgrind --tool=memcheck --leak-check=full --error-exitcode=" + std::to_string(MEMCHECK_ERROR) +
                           " --log-file=" + log.string(),
                       DOCROOT_SWITCH_PLAIN_EXE);
        const std::string report = readFile(log);
        const auto summary = report.rfind("ERROR SUMMARY:");
        EXPECT_NE(summary, std::string::npos) << report;
        if (summary != std::string::npos) {
            std::cout << report.substr(summary, report.find('\n', summary) - summary) << "\n";
            EXPECT_EQ(report.compare(summary, 24, "ERROR SUMMARY: 0 errors "), 0) << report;
        }
        return result;
    }
};

TEST_F(ValgrindTest, ASessionIsCleanUnderMemcheck) {
    const std::string other = (temp.path / "other" / "httpd.conf").string();
    fs::create_directories(temp.path / "other");
    writeFile(other, CONF_TEXT);

    auto result = underMemcheck("2\nShop\nc:\\www\\shop\n2\nBlog\nc:\\www\\blog\n3\n1\n4\n" + other + "\n9\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + ADDED + MENU_TEXT + NAME_PROMPT +
                                 DIR_PROMPT + ADDED + MENU_TEXT + chooserList("delete", {"Shop", "Blog"}) + DELETED +
                                 MENU_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT + INVALID_TEXT + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("projects.cfg"), fileLines({"{PROJECT_NAME}Blog", "{PROJECT_SRC}c:\\www\\blog"}));
    EXPECT_EQ(data("httpd.cfg"), fileLines({other}));

    // The switch ends on the restart's fatal path: no service manager answers.
    result = underMemcheck("1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("switch to", {"Blog"}) + SWITCHED);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(other),
              replaceAll(replaceAll(CONF_TEXT, "DocumentRoot \"c:/wamp/www/\"", "DocumentRoot \"c:\\www\\blog\""),
                         "<Directory \"c:/wamp/www/\">", "<Directory \"c:\\www\\blog\">"));
}

}  // namespace
}  // namespace docroot::testing
