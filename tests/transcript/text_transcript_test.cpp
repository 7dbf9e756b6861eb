// Text from elsewhere through the built program: paths pasted with quotes,
// files with byte order marks, and project files the tool did not write.
#include "projects/projects.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string MARK = "\xEF\xBB\xBF";

// CONF_TEXT pointed at `src` as written.
std::string confPointedAt(const std::string& written) {
    return lfLines({
        "ServerRoot \"c:/wamp/bin/apache/Apache2.2.11\"",
        "DocumentRoot " + written,
        "<Directory />",
        "    Options FollowSymLinks",
        "</Directory>",
        "<Directory " + written + ">",
        "    Require all granted",
        "</Directory>",
    });
}

using TextTest = TranscriptTest;

// As Explorer's "Copy as path" gives them, with blanks around.
TEST_F(TextTest, PastedPathsLoseTheirQuotesAndTheBlanksAround) {
    const auto result = run("4\n \t\"" + conf + "\"\t\n2\nShop\n  \"c:\\wamp\\www\\my shop\\\" \n1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT + NAME_PROMPT +
                                 DIR_PROMPT + ADDED + MENU_TEXT + chooserList("switch to", {"Shop"}) + SWITCHED);
    EXPECT_EQ(data("httpd.cfg"), fileLines({conf}));
    EXPECT_EQ(data("projects.cfg"), fileLines({"", "{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\my shop\\"}));
    EXPECT_EQ(readFile(conf), confPointedAt("\"c:\\wamp\\www\\my shop\""));
}

// PowerShell 5 and older Notepad start UTF-8 files with a byte order mark.
// It is no part of the first line; httpd.conf keeps it, and the tool's own
// files are written without it.
TEST_F(TextTest, ByteOrderMarksAreSkippedAndHttpdConfKeepsItsOwn) {
    const std::string projects = fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop"});
    writeFile(dataFile("httpd.cfg"), MARK + conf + std::string(LINE_END));
    writeFile(dataFile("projects.cfg"), MARK + projects);
    writeFile(conf, MARK + CONF_TEXT);
    auto result = run("1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + chooserList("switch to", {"Shop"}) + SWITCHED);
    EXPECT_EQ(readFile(conf), MARK + confPointedAt("\"c:\\wamp\\www\\shop\""));

    result = run("2\nBlog\nb\n4\n" + conf + "\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + ADDED + MENU_TEXT + LOCATION_PROMPT +
                                 LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(data("projects.cfg"), projects + fileLines({"", "{PROJECT_NAME}Blog", "{PROJECT_SRC}b"}));
    EXPECT_EQ(data("httpd.cfg"), fileLines({conf}));
}

// Read as bytes, a UTF-16 file would be an empty list.
TEST_F(TextTest, AUtf16ProjectFileIsRefusedNotReadAsEmpty) {
    const std::string text = "{PROJECT_NAME}Shop\r\n{PROJECT_SRC}c:\\shop\r\n";
    for (const bool littleEndian : {true, false}) {
        std::string utf16 = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : text) {
            utf16 += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
        }
        writeFile(dataFile("projects.cfg"), utf16);
        const auto result = run("1\n1\n");
        EXPECT_EQ(result.output,
                  BANNER_TEXT + fatal(ERROR_1) + "  data/projects.cfg: " + std::string(UTF16_REASON) + "\n")
            << littleEndian;
        EXPECT_EQ(result.status, 1) << littleEndian;
        EXPECT_EQ(data("projects.cfg"), utf16) << littleEndian;
    }
}

// Adding rewrites the whole project file: every line comes back as it was,
// with its own line end.
TEST_F(TextTest, AddingKeepsTheLinesBeforeWithTheirEnds) {
    const std::string before = "{PROJECT_NAME}A\r\n{PROJECT_SRC}a\n\n# kept\r\r\n{PROJECT_NAME}B\n{PROJECT_SRC}b";
    writeFile(dataFile("projects.cfg"), before);
    const auto result = run("2\nC\nc\n5\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + ADDED + MENU_TEXT);
    EXPECT_EQ(data("projects.cfg"), before + fileLines({"", "{PROJECT_NAME}C", "{PROJECT_SRC}c"}));
}

}  // namespace
}  // namespace docroot::testing
