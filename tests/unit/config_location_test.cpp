#include "config_location/config_location.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace docroot {
namespace {

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

TEST(IsValidHttpdConf, NeedsTheNameAndBothDirectivesAtTheStartOfALine) {
    const struct {
        const char* name;
        const char* content;
        bool expected;
    } cases[] = {
        {"httpd.conf", "DocumentRoot \"x\"\n<Directory \"x\">\n", true},
        {"httpd.conf", "<Directory />\nServerName x\nDocumentRoot x\n", true},
        {"httpd.conf", "DocumentRootX\n<Directoryfoo\n", true},
        {"httpd.conf", "DocumentRoot x\r\n<Directory x>\r\n", true},
        {"httpd.conf", " DocumentRoot \"x\"\n<Directory \"x\">\n", false},
        {"httpd.conf", "#DocumentRoot \"x\"\n<Directory \"x\">\n", false},
        {"httpd.conf", "DocumentRoot \"x\"\n\t<Directory \"x\">\n", false},
        {"httpd.conf", "DocumentRoot \"x\"\n", false},
        {"httpd.conf", "", false},
        // The name in other letters names the same file on Windows only.
        {"Httpd.conf", "DocumentRoot \"x\"\n<Directory \"x\">\n", ON_WINDOWS},
        {"HTTPD.CONF", "DocumentRoot \"x\"\n<Directory \"x\">\n", ON_WINDOWS},
        {"httpd.conf.bak", "DocumentRoot \"x\"\n<Directory \"x\">\n", false},
    };
    testing::ScopedTempDir dir;
    for (const auto& c : cases) {
        const auto path = dir.path / c.name;
        testing::writeFile(path, c.content);
        EXPECT_EQ(isValidHttpdConf(path.string()), c.expected) << c.name << ": " << c.content;
        std::filesystem::remove(path);
    }
}

// The length test counts the whole path: "httpd.conf" with at most one
// character before it is too short, whatever is on disk.
TEST(IsValidHttpdConf, RejectsPathsShorterThanTwelveBytes) {
    testing::ScopedTempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    const char* valid = "DocumentRoot x\n<Directory x>\n";
    std::filesystem::create_directory("ab");
    testing::writeFile("httpd.conf", valid);
    testing::writeFile("xhttpd.conf", valid);
    testing::writeFile("ab/httpd.conf", valid);
    EXPECT_FALSE(isValidHttpdConf("httpd.conf"));
    EXPECT_FALSE(isValidHttpdConf("xhttpd.conf"));
    EXPECT_TRUE(isValidHttpdConf("ab/httpd.conf"));
    std::filesystem::current_path(previous);
}

TEST(IsValidHttpdConf, RejectsMissingFilesAndDirectories) {
    testing::ScopedTempDir dir;
    EXPECT_FALSE(isValidHttpdConf((dir.path / "missing" / "httpd.conf").string()));
    std::filesystem::create_directory(dir.path / "httpd.conf");
    EXPECT_FALSE(isValidHttpdConf((dir.path / "httpd.conf").string()));
}

}  // namespace
}  // namespace docroot
