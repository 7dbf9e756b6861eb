// The Apache layouts as they come, before any switch: each serves its
// initial page with its .htaccess honoured, and the server's own dump finds
// the virtual host that answers localhost where there is one.
#include "e2e/apache_layouts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "switching/server_answer.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds APACHE_CHECK_LIMIT{20000};

std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The number of the first line of `path` that starts with `start`; 0 for none.
int lineStarting(const fs::path& path, const std::string& start) {
    const auto lines = linesOf(path);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].rfind(start, 0) == 0) {
            return static_cast<int>(index) + 1;
        }
    }
    return 0;
}

class ApacheLayoutTest : public ::testing::TestWithParam<ApacheLayoutKind> {};

TEST_P(ApacheLayoutTest, ServesItsInitialPageWithItsHtaccess) {
    const ServedLayout served(GetParam());
    const std::string page = pageOf(served.layout.initialRoot);

    const HttpAnswer root = served.get("/");
    EXPECT_EQ(root.status, 200) << served.failureContext();
    EXPECT_EQ(root.body, page);
    const HttpAnswer hello = served.get("/hello");
    EXPECT_EQ(hello.status, 200) << served.failureContext();
    EXPECT_EQ(hello.body, page);
    // Options None: cgi-bin/ lists nothing, whether its section applies or not.
    EXPECT_EQ(served.get("/cgi-bin/").status, 403);
    const HttpAnswer cgi = served.get(CGI_SCRIPT_URL);
    EXPECT_EQ(cgi.status, served.layout.cgiStatus) << served.failureContext();
    if (served.layout.cgiStatus == 200) {
        EXPECT_EQ(cgi.body, CGI_PAGE);
    }
}

TEST_P(ApacheLayoutTest, TheServersDumpFindsTheLocalhostHost) {
    ScopedTempDir temp;
    const ApacheLayout layout = buildApacheLayout(GetParam(), temp.path);
    SpawnSettings settings;
    settings.output = temp.path / "dump.txt";
    ASSERT_EQ(runCommand({(layout.serverRoot / "bin" / "httpd").string(), "-t", "-D", "DUMP_VHOSTS", "-D",
                          "DUMP_INCLUDES", "-f", layout.conf.string()},
                         settings, APACHE_CHECK_LIMIT),
              0)
        << readFile(settings.output);

    const ServerAnswer answer = parseServerAnswer(linesOf(settings.output));
    const auto hosts = localhostHosts(answer);
    ASSERT_FALSE(answer.includedFiles.empty()) << readFile(settings.output);
    EXPECT_EQ(answer.includedFiles[0].path, layout.conf.string());
    if (layout.vhostFile.empty()) {
        EXPECT_EQ(answer.includedFiles.size(), 1u) << readFile(settings.output);
        EXPECT_TRUE(hosts.empty()) << readFile(settings.output);
        return;
    }
    ASSERT_EQ(answer.includedFiles.size(), 2u) << readFile(settings.output);
    EXPECT_EQ(answer.includedFiles[1].path, layout.vhostFile.string());
    EXPECT_EQ(answer.includedFiles[1].includedBy, layout.conf.string());
    EXPECT_EQ(answer.includedFiles[1].includeLine, lineStarting(layout.conf, "Include "));
    ASSERT_EQ(hosts.size(), 1u) << readFile(settings.output);
    EXPECT_EQ(hosts[0].file, layout.vhostFile.string());
    EXPECT_EQ(hosts[0].line, lineStarting(layout.vhostFile, "<VirtualHost "));
    EXPECT_EQ(hosts[0].port, layout.port);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ApacheLayoutTest, ::testing::ValuesIn(APACHE_LAYOUT_KINDS),
                         [](const auto& info) { return layoutName(info.param); });

}  // namespace
}  // namespace docroot::testing
