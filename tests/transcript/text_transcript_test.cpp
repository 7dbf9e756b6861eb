// Text from elsewhere through the built program: paths pasted with quotes,
// files with byte order marks, and project files the tool did not write.
#include "text/line_reader.h"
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

// ASCII `text` as UTF-16: little-endian, or big-endian; with its byte order
// mark or without one.
std::string utf16(std::string_view text, bool bigEndian, bool marked) {
    std::string wide = marked ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : text) {
        wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return wide;
}

std::string utf16Reason(const std::string& path) { return "  " + path + ": " + UTF16_REASON + "\n"; }

// Read as bytes, a UTF-16 project file would be an empty list and a UTF-16
// location file mojibake: the menus end before either is used.
TEST_F(TextTest, Utf16DataFilesEndTheStartAndStayAsTheyAre) {
    const std::string projects = fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\shop"});
    const struct {
        const char* file;
        std::string error;
    } cases[] = {{"projects.cfg", ERROR_1}, {"httpd.cfg", ERROR_4}};
    for (const auto& c : cases) {
        writeFile(dataFile("projects.cfg"), projects);
        writeFile(dataFile("httpd.cfg"), conf + std::string(LINE_END));
        const std::string text = data(c.file);
        for (const bool bigEndian : {false, true}) {
            for (const bool marked : {true, false}) {
                SCOPED_TRACE(std::string(c.file) + (bigEndian ? " big-endian" : " little-endian") +
                             (marked ? " with its mark" : " without a mark"));
                writeFile(dataFile(c.file), utf16(text, bigEndian, marked));
                const std::string before = data("projects.cfg") + "|" + data("httpd.cfg") + "|" + readFile(conf);
                const auto result = run("1\n1\n");
                EXPECT_EQ(result.output, BANNER_TEXT + fatal(c.error) + utf16Reason(dataName(c.file)));
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(data("projects.cfg") + "|" + data("httpd.cfg") + "|" + readFile(conf), before);
            }
        }
    }
}

#ifndef _WIN32
// The project file saved in UTF-16 by an editor while the menu waits: adding
// and deleting refuse it instead of writing into it.
TEST_F(TextTest, AProjectFileSavedInUtf16MeanwhileIsNeitherAddedToNorDeletedFrom) {
    const std::string projects = fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\shop"});
    const fs::path saved = temp.path / "saved.cfg";
    writeFile(saved, utf16(projects, false, false));
    const struct {
        const char* answers;
        std::string shown;
        std::string error;
    } cases[] = {
        {"2\\nBlog\\nb\\n", NAME_PROMPT + DIR_PROMPT, ERROR_2},
        {"3\\n1\\n", chooserList("delete", {"Shop"}), ERROR_3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        writeFile(dataFile("projects.cfg"), projects);
        const auto result = runProgramScripted(work,
                                               "until grep -q 'Choice: ' \"$OUT\"; do sleep 0.02; done\n"
                                               "cp '" +
                                                   saved.string() +
                                                   "' data/projects.cfg\n"
                                                   "printf '" +
                                                   c.answers + "'\n");
        EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + c.shown + fatal(c.error) + utf16Reason(dataName("projects.cfg")));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(data("projects.cfg"), readFile(saved));
        EXPECT_FALSE(fs::exists(dataFile("temp.cfg")));
    }
}
#endif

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
