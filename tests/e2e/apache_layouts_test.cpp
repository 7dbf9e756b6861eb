// The Apache layouts as they come, before any switch: each serves its
// initial page with its .htaccess honoured, and the server's own dump finds
// the virtual host that answers localhost where there is one.
#include "e2e/apache_layouts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"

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
    const ConfigViewOutcome read = readConfigView(layout.conf.string(), &answer);
    ASSERT_TRUE(read.read.read);
    const auto hosts = localhostHostsOf(read.view, &answer).hosts;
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
    const HostBlock& block = read.view.hosts[hosts[0].block];
    EXPECT_EQ(read.view.files[block.file], layout.vhostFile.string());
    EXPECT_EQ(block.line, lineStarting(layout.vhostFile, "<VirtualHost "));
    ASSERT_FALSE(hosts[0].places.empty());
    EXPECT_EQ(hosts[0].places[0].port, layout.port);
}

// Switching to A, to B and back to A: each time the tool says what it
// changed, and localhost serves the chosen project with its .htaccess
// honoured, while the cgi-bin section keeps what it did.
TEST_P(ApacheLayoutTest, EachSwitchServesTheChosenProjectWithItsHtaccess) {
    const ServedLayout served(GetParam());
    const std::string alsoChanged =
        served.layout.vhostFile.empty()
            ? std::string()
            : "The virtual host for localhost in " + served.layout.vhostFile.string() + " points there too.\n";
    const struct {
        const char* choice;
        fs::path project;
    } steps[] = {{"1", served.layout.projectA}, {"2", served.layout.projectB}, {"1", served.layout.projectA}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.project.string());
        const ToolRun run = runTool(served.work, std::string("1\n") + step.choice + "\n5\n", served.bus.address);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("\nHTTPD Modified! Project switched.\n" + alsoChanged +
                                  "\nRestarting WAMP Service, please wait...\nService started successfully!\n"),
                  std::string::npos)
            << run.output << served.failureContext();
        const std::string page = pageOf(step.project);
        const HttpAnswer root = served.get("/");
        EXPECT_EQ(root.body, page) << served.failureContext();
        const HttpAnswer hello = served.get("/hello");
        EXPECT_EQ(hello.status, 200) << served.failureContext();
        EXPECT_EQ(hello.body, page);
        EXPECT_EQ(served.get(CGI_SCRIPT_URL).status, served.layout.cgiStatus) << served.failureContext();
        EXPECT_FALSE(fs::exists(served.work / "data" / "httpd-temp.cfg"));
    }
}

// A project whose folder has gone: the server refuses the main document
// root, and neither file changes; the old project is still served.
TEST_P(ApacheLayoutTest, ASwitchTheServerRefusesChangesNoFile) {
    const ServedLayout served(GetParam());
    const fs::path projects = served.work / "data" / "projects.cfg";
    writeFile(projects, readFile(projects) + "{PROJECT_NAME}Gone\n{PROJECT_SRC}" +
                            (served.temp.path / "gone").string() + "\n");
    const std::string conf = readFile(served.layout.conf);
    const std::string vhosts = served.layout.vhostFile.empty() ? "" : readFile(served.layout.vhostFile);

    const ToolRun run = runTool(served.work, "1\n3\n5\n", served.bus.address);

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\nThe web server rejected the new configuration, so it was not applied:\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Restarting WAMP Service"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(served.layout.conf), conf);
    if (!served.layout.vhostFile.empty()) {
        EXPECT_EQ(readFile(served.layout.vhostFile), vhosts);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(served.work / "data"), fs::directory_iterator()), 2)
        << "only the two data files are left";
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.initialRoot)) << served.failureContext();
}

INSTANTIATE_TEST_SUITE_P(Layouts, ApacheLayoutTest, ::testing::ValuesIn(APACHE_LAYOUT_KINDS),
                         [](const auto& info) { return layoutName(info.param); });

}  // namespace
}  // namespace docroot::testing
