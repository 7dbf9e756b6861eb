// The tool's rules for paths: the folder above, the two rules for an
// absolute path, the comparison, and the path as the user is shown it.
#include "text/paths.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace docroot {
namespace {


using os::ProgramConvention;
using testing::ON_WINDOWS;

TEST(ParentFolder, KeepsTheSeparatorOfARootAndHasNoneAboveIt) {
    const struct {
        ProgramConvention convention;
        std::string_view path;
        std::string_view parent;
    } cases[] = {
        {ProgramConvention::Posix, "/srv/conf/httpd.conf", "/srv/conf"},
        {ProgramConvention::Posix, "/srv/conf/", "/srv"},
        {ProgramConvention::Posix, "/srv", "/"},
        {ProgramConvention::Posix, "/", ""},
        {ProgramConvention::Posix, "conf/httpd.conf", "conf"},
        {ProgramConvention::Posix, "httpd.conf", ""},
        {ProgramConvention::Posix, "", ""},
        {ProgramConvention::Posix, "C:\\wamp\\bin", ""},  // a backslash is a letter of a POSIX name
        {ProgramConvention::Windows, "C:\\wamp\\bin\\httpd.exe", "C:\\wamp\\bin"},
        {ProgramConvention::Windows, "C:/wamp/bin\\", "C:/wamp"},
        {ProgramConvention::Windows, "C:\\wamp", "C:\\"},
        {ProgramConvention::Windows, "C:\\", ""},
        {ProgramConvention::Windows, "C:httpd.exe", ""},
        {ProgramConvention::Windows, "\\wamp", "\\"},
        {ProgramConvention::Windows, "\\\\nas\\web\\shop\\conf", "\\\\nas\\web\\shop"},
        {ProgramConvention::Windows, "\\\\nas\\web\\shop", "\\\\nas\\web\\"},
        {ProgramConvention::Windows, "\\\\nas\\web", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parentFolder(c.path, c.convention), c.parent) << c.path;
    }
    EXPECT_EQ(inFolder("C:\\wamp", "bin\\httpd.exe", ProgramConvention::Windows), "C:\\wamp\\bin\\httpd.exe");
    EXPECT_EQ(inFolder("C:\\", "data", ProgramConvention::Windows), "C:\\data");
    EXPECT_EQ(inFolder("/srv", "data", ProgramConvention::Posix), "/srv/data");
    EXPECT_EQ(inFolder("/", "data", ProgramConvention::Posix), "/data");
    EXPECT_EQ(inFolder("", "data", ProgramConvention::Posix), "data");
}

// The platform's rule (the same file whatever the working folder) and
// Apache's (taken as it stands, not under ServerRoot), side by side.
TEST(AbsolutePaths, ThePlatformsRuleAndTheServersDiffer) {
    const struct {
        std::string_view path;
        bool windows, posix;  // isAbsolutePath
        bool server;          // isServerAbsolute, on every platform
    } cases[] = {
        {"C:\\wamp\\www", true, false, true},
        {"c:/wamp/www", true, false, true},
        {"C:www", false, false, true},
        {"\\wamp\\www", false, false, true},
        {"/srv/www", false, true, true},  // Windows: on the current drive
        {"\\\\nas\\web", true, false, true},
        {"//nas/web", true, true, true},
        {"\\\\?\\C:\\www", true, false, true},
        {"1:\\www", false, false, false},
        {"www/shop", false, false, false},
        {"${SRVROOT}/www", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAbsolutePath(c.path), ON_WINDOWS ? c.windows : c.posix) << c.path;
        EXPECT_EQ(isServerAbsolute(c.path), c.server) << c.path;
    }
}

TEST(SamePath, SeparatorsAlikeTrailingOnesIgnoredLettersWithoutCase) {
    const struct {
        std::string_view one, other;
        bool expected;
    } cases[] = {
        {"c:\\wamp\\www", "c:/wamp/www", true},
        {"C:\\Wamp\\WWW\\", "c:/wamp/www", true},
        {"/srv/shop//", "/srv/shop", true},
        {"/", "//", true},
        {"/srv/shop", "/srv/shop2", false},
        {"/srv/shop", "/srv/sho", false},
        {"/srv/shop", "/srv", false},
        {"/srv/a b", "/srv/a_b", false},
        {"/", "", false},
        {"", "", true},
        // Beyond ASCII, as the file system compares names: NTFS by its table
        // of capitals, POSIX systems byte for byte.
        {"C:\\www\\Тест\\", "c:/www/тест", ON_WINDOWS},
        {"C:\\Проекты\\Café", "c:\\ПРОЕКТЫ\\CAFÉ", ON_WINDOWS},
        {"C:\\www\\caf\xC3\xA9", "C:\\www\\cafe\xCC\x81", false},
        {"C:\\www\\ΟΔΟΣ", "C:\\www\\οδος", false},
        {"C:\\www\\STRASSE", "C:\\www\\straße", false},
        {"C:\\www\\I", "C:\\www\\ı", false},
        {"C:\\www\\İ", "C:\\www\\i", false},
        {"C:\\Www\\Caf\xE9", "c:/www/caf\xE9", true},  // not UTF-8: ASCII letters alone
        {"C:\\Www\\Caf\xE9", "c:/www/caf\xC9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(samePath(c.one, c.other), c.expected) << c.one << " | " << c.other;
        EXPECT_EQ(samePath(c.other, c.one), c.expected) << c.other << " | " << c.one;
        EXPECT_EQ(pathKey(c.one) == pathKey(c.other), c.expected) << c.one << " | " << c.other;
    }
}

TEST(ShownPath, WritesThePlatformsOwnSeparators) {
    const struct {
        std::string_view path;
        std::string_view windows;
    } cases[] = {
        {"C:/wamp64/www/shop", "C:\\wamp64\\www\\shop"},  // as the server writes it
        {"C:\\tools\\data/history/000008", "C:\\tools\\data\\history\\000008"},
        {"//nas/web/", "\\\\nas\\web\\"},
        {"/home/me/site/data/projects.cfg", "\\home\\me\\site\\data\\projects.cfg"},
        {"data", "data"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownPath(c.path), ON_WINDOWS ? c.windows : c.path) << c.path;
    }
}

}  // namespace
}  // namespace docroot
