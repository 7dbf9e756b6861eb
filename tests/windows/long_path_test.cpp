// Paths that Windows took only in part before: letters outside the ANSI code
// page, and more than 260 characters. Typed through a pipe here, in UTF-8
// (the console test types them on consoles of several code pages).
#include <windows.h>

#include "os/file.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

using LongPathTest = TranscriptTest;

// Four folders of 70 characters each: accented, Cyrillic, Japanese, mixed.
TEST_F(LongPathTest, AConfigurationAndAProjectPastTheOldLimitWork) {
    fs::path deep = temp.path;
    for (const std::string piece : {"Hélène café", "Проекты сайт", "表示ウェブ", "Ünïcödé Ωμέγα"}) {
        std::string name = piece;
        while (fromUtf8(name + " " + piece).wstring().size() <= 70) {
            name += " " + piece;
        }
        deep /= fromUtf8(name);
    }
    const fs::path project = deep / "www";
    fs::create_directories(project);
    const std::string conf = utf8(deep / "httpd.conf");
    ASSERT_GT(fromUtf8(conf).wstring().size(), 300u);
    writeFile(fromUtf8(conf), CONF_TEXT);

    const auto result = run("4\n" + conf + "\n2\nDeep\n\"" + utf8(project) + "\"\n1\n1\n");
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + LOCATION_CHANGED + MENU_TEXT + NAME_PROMPT +
                                 DIR_PROMPT + ADDED + MENU_TEXT + chooserList("switch to", {"Deep"}) + SWITCHED);
    EXPECT_EQ(data("httpd.cfg"), conf + "\r\n");
    const std::string written = readFile(fromUtf8(conf));
    // Each changed line keeps its own line end.
    EXPECT_NE(written.find("\nDocumentRoot \"" + utf8(project) + "\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\n<Directory \"" + utf8(project) + "\">\n"), std::string::npos) << written;
}

// No file system takes a name of more than 255 characters: the failure says
// what the limit is, where the system's description does not.
TEST(LongPaths, ANameLongerThanWindowsAllowsIsRefusedNamingTheLimit) {
    ScopedTempDir dir;
    const std::string path = utf8(dir.path / std::string(256, 'n') / "httpd.conf");
    const os::Result<int> opened = os::openForReading(path);
    EXPECT_EQ(opened.value, -1);
    const os::FileError error(path, opened.error);
    EXPECT_EQ(error.code, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(error.reason, "The path is longer than Windows allows: 32,767 characters in all, 255 in each name");
    EXPECT_EQ(os::createForWriting(path).error, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(os::openForReading(utf8(dir.path / std::string(255, 'n'))).error, ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace docroot::testing
