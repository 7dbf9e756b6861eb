#include <gtest/gtest.h>

#include <filesystem>

#include "apache/server_program.h"
#include "text/text.h"

namespace docroot {
namespace {

#ifndef _WIN32
TEST(ServerProgramFor, LooksInBinBesideTheConfigurationsFolder) {
    const std::string here = std::filesystem::current_path().string();
    const std::string above = std::filesystem::current_path().parent_path().string();
    const struct {
        std::string conf;
        std::string program;
    } cases[] = {
        {"/opt/apache2.4/conf/httpd.conf", "/opt/apache2.4/bin/httpd"},
        {"/opt/apache2.4/conf/../conf/./httpd.conf", "/opt/apache2.4/bin/httpd"},
        {"/etc/httpd.conf", "/bin/httpd"},
        {"/httpd.conf", ""},
        {"conf/httpd.conf", here + "/bin/httpd"},
        {"httpd.conf", above + "/bin/httpd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serverProgramFor(c.conf), c.program) << c.conf;
    }
}
#endif

TEST(FirstLines, SplitsAProgramsOutputAndKeepsOnlyTheFirstLines) {
    const struct {
        std::string output;
        std::size_t maxLines;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\ntwo\n", 20, {"one", "two"}},
        {"one\r\ntwo", 20, {"one", "two"}},
        {"a\rb\n\n", 20, {"a\rb", ""}},
        {"last\r", 20, {"last"}},
        {"1\n2\n3\n4", 2, {"1", "2"}},
        {"", 20, {}},
        {std::string(5000, 'x') + "\r\n", 20, {std::string(MAX_OUTPUT_LINE, 'x')}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstLines(c.output, c.maxLines), c.lines) << c.output;
    }
}

}  // namespace
}  // namespace docroot
