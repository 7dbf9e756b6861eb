// What the platform's paths can hold, and where a relative path and the
// program itself are, whatever the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/file.h"
#include "support/test_support.h"
#include "windows/wine_paths.h"

namespace docroot::testing {
namespace {

constexpr std::size_t NONE = std::string_view::npos;

// The working folder of the test changed for a while.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

TEST(ForbiddenPathCharacter, FindsTheFirstCharacterNoPathHere) {
    const struct {
        std::string_view path;
        std::size_t windows, posix;
    } cases[] = {
        {"C:\\My Projects\\shop", NONE, NONE},
        {"/srv/www/shop (2)/a&b;c'd", NONE, NONE},
        {"C:\\My Projects\\shop\"", 19, 19},  // cmd.exe's reading of "C:\My Projects\shop\"
        {"C:\\a<b>", 4, NONE},
        {"C:\\a|b", 4, NONE},
        {"C:\\www\\*", 7, NONE},
        {"C:\\www?", 6, NONE},
        {"\\\\?\\C:\\www", NONE, NONE},
        {"\\\\?\\C:\\www?", 10, NONE},
        {"\\\\.\\C:\\www?", 10, NONE},
        {"C:\\www\tshop", 6, 6},
        {"/srv/www\nshop", 8, 8},
        {"C:\\Проекты\\café", NONE, NONE},
        {"", NONE, NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::forbiddenPathCharacter(c.path), ON_WINDOWS ? c.windows : c.posix) << c.path;
    }
}

TEST(AbsolutePath, TakesARelativePathFromTheWorkingFolder) {
    ScopedTempDir dir;
    fs::create_directories(dir.path / "work");
    const InFolder inside(dir.path / "work");
    const fs::path here = fs::current_path();
    const std::string absolute = ON_WINDOWS ? "C:\\wamp\\www" : "/srv/www";
    EXPECT_EQ(os::absolutePath("shop"), (here / "shop").string());
    EXPECT_EQ(os::absolutePath("../shop"), (here.parent_path() / "shop").string());
    EXPECT_EQ(os::absolutePath("a/./b/../shop"), (here / "a" / "shop").string());
    EXPECT_EQ(os::absolutePath(absolute), absolute);
    EXPECT_EQ(os::absolutePath(""), "");
    EXPECT_TRUE(os::isAbsolutePath(os::absolutePath("shop")));
}

// The data folder beside the program is found from it, whatever the
// working folder.
TEST(ExecutablePath, NamesTheRunningProgramFromAnyWorkingFolder) {
    ScopedTempDir dir;
    const InFolder elsewhere(dir.path);
    const std::string path = os::executablePath();
    EXPECT_TRUE(os::isAbsolutePath(path)) << path;
    EXPECT_TRUE(os::sameFile(path, ON_WINDOWS ? windowsPath(UNIT_TESTS_EXE) : UNIT_TESTS_EXE)) << path;
}

TEST(SameFileName, ComparesAsTheFileSystemDoes) {
    const struct {
        std::string_view one, other;
        bool windows, posix;
    } cases[] = {
        {"httpd.conf", "httpd.conf", true, true},
        {"httpd.conf", "HTTPD.CONF", true, false},
        {"httpd.conf", "httpd.con", false, false},
        {"Тест.conf", "ТЕСТ.CONF", true, false},
        {"STRASSE", "straße", false, false},
        {"ΟΔΟΣ", "οδος", false, false},
        {"caf\xC3\xA9", "cafe\xCC\x81", false, false},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false, false},  // a letter past the 16-bit table
        {"Caf\xE9", "Caf\xE9", true, true},                      // not UTF-8
        {"Caf\xE9", "CAF\xC9", false, false},
    };
    for (const auto& c : cases) {
        const bool expected = ON_WINDOWS ? c.windows : c.posix;
        EXPECT_EQ(os::sameFileName(c.one, c.other), expected) << c.one << " | " << c.other;
        EXPECT_EQ(os::fileNameCaseKey(c.one) == os::fileNameCaseKey(c.other), expected) << c.one << " | " << c.other;
    }
}

}  // namespace
}  // namespace docroot::testing
