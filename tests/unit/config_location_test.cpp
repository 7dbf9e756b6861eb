#include "config_location/config_location.h"

#include <gtest/gtest.h>

#include "support/fake_server_program.h"
#include "support/test_support.h"

namespace docroot {
namespace {

using testing::ON_WINDOWS;


TEST(IsValidHttpdConf, NeedsTheNameAndADocumentRootOfTheMainServerOrOfLocalhost) {
    const struct {
        const char* name;
        const char* content;
        bool expected;
    } cases[] = {
        {"httpd.conf", "DocumentRoot \"x\"\n<Directory \"x\">\n", true},
        {"httpd.conf", "<Directory />\nServerName x\nDocumentRoot x\n", true},
        {"httpd.conf", "DocumentRoot x\r\n<Directory x>\r\n", true},
        {"httpd.conf", "DocumentRoot \"x\"\n", true},
        {"httpd.conf", " DocumentRoot \"x\"\n<Directory \"x\">\n", true},
        {"httpd.conf", "documentroot x\n", true},
        {"httpd.conf", "<IfModule dir_module>\n\tDocumentRoot \\\n  \"x\"\n</IfModule>\n", true},
        {"httpd.conf", "<VirtualHost *:80>\nDocumentRoot x\n</VirtualHost>\nDocumentRoot y\n", true},
        {"httpd.conf", "DocumentRootX\n<Directoryfoo\n", false},
        {"httpd.conf", "#DocumentRoot \"x\"\n<Directory \"x\">\n", false},
        {"httpd.conf", "DocumentRoot\n<Directory \"x\">\n", false},
        // No main DocumentRoot (Debian's layout): the host that answers
        // localhost has one, which a switch follows; another site's does not do.
        {"httpd.conf", "<VirtualHost *:80>\n  DocumentRoot x\n</VirtualHost>\n", true},
        {"httpd.conf", "Listen 80\n<VirtualHost *:80>\n  ServerName shop.test\n  DocumentRoot x\n</VirtualHost>\n", false},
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

namespace docroot {
namespace {

// Where httpd.conf alone has no DocumentRoot of the main server, the
// server's program tells the files it includes, and one of those may hold it.
TEST(CheckHttpdConf, AsksTheServerOnlyWhereHttpdConfAloneHasNoRoot) {
    testing::ScopedTempDir dir;
    const std::string conf = (dir.path / "httpd.conf").string();
    const std::string included = (dir.path / "main-root.conf").string();
    testing::writeFile(included, "DocumentRoot /srv/www\n");
    testing::FakeServerProgram server;
    bool refuses = false;
    server.answer = [&](const testing::FakeServerProgram::Run&) {
        return ServerReply{true, refuses, {"Included configuration files:", "  (*) " + conf, "    (1) " + included}, false, {}};
    };

    testing::writeFile(conf, "DocumentRoot /srv/www\n");
    EXPECT_EQ(checkHttpdConf(conf, server).result, LocationCheck::Valid);
    EXPECT_TRUE(server.runs.empty());

    testing::writeFile(conf, "Include main-root.conf\n");
    EXPECT_EQ(checkHttpdConf(conf).result, LocationCheck::MissingLines);
    EXPECT_EQ(checkHttpdConf(conf, server).result, LocationCheck::Valid);
    EXPECT_EQ(server.runs.size(), 1u);
    refuses = true;
    EXPECT_EQ(checkHttpdConf(conf, server).result, LocationCheck::MissingLines);
}

}  // namespace
}  // namespace docroot
