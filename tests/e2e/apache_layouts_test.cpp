// The Apache layouts as they come, before any switch: each serves its
// initial page with its .htaccess honoured, and the server's own dump finds
// the virtual host that answers localhost where there is one.
#include "e2e/apache_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"
#include "text/text.h"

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

// The lines of `text`, each with its line end.
std::vector<std::string> linesWithEnds(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('\n', at), text.size() - 1) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Switching to A, to B and back to A: each time the tool says what it
// changed, and localhost serves the chosen project with its .htaccess
// honoured, while the cgi-bin section keeps what it did, other sites and
// folders answer as they did, and each file differs only in the lines that
// name the document root.
TEST_P(ApacheLayoutTest, EachSwitchServesTheChosenProjectWithItsHtaccess) {
    const ServedLayout served(GetParam());
    const std::string alsoChanged =
        served.layout.vhostFile.empty()
            ? std::string()
            : "The virtual host for localhost in " + served.layout.vhostFile.string() + " points there too.\n";
    std::vector<HttpAnswer> others;
    for (const auto& url : served.layout.otherUrls) {
        others.push_back(httpGetFor(url.port, url.path, url.host));
        EXPECT_EQ(others.back().status, 200) << url.host << ":" << url.port << url.path << served.failureContext();
    }
    std::map<fs::path, std::string> original;
    for (const auto& [file, lines] : served.layout.switchedLines) {
        original[file] = readFile(file);
    }
    const struct {
        const char* choice;
        fs::path project;
    } steps[] = {{"1", served.layout.projectA}, {"2", served.layout.projectB}, {"1", served.layout.projectA}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.project.string());
        const ToolRun run = runTool(served.work, std::string("1\n") + step.choice + "\n5\n", served.bus.address);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("\nHTTPD Modified! Project switched.\n" + alsoChanged +
                                  served.layout.toldAfterSwitch +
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
        for (std::size_t i = 0; i < others.size(); ++i) {
            const OtherUrl& url = served.layout.otherUrls[i];
            const HttpAnswer now = httpGetFor(url.port, url.path, url.host);
            EXPECT_EQ(now.status, others[i].status) << url.host << ":" << url.port << url.path;
            EXPECT_EQ(now.body, others[i].body) << url.host << ":" << url.port << url.path;
        }
        for (const auto& [file, switched] : served.layout.switchedLines) {
            const auto before = linesWithEnds(original[file]);
            const auto after = linesWithEnds(readFile(file));
            ASSERT_EQ(after.size(), before.size()) << file;
            for (std::size_t line = 1; line <= before.size(); ++line) {
                const bool named = std::find(switched.begin(), switched.end(), line) != switched.end();
                if (named) {
                    EXPECT_NE(after[line - 1].find(step.project.string()), std::string::npos) << file << ":" << line;
                } else {
                    EXPECT_EQ(after[line - 1], before[line - 1]) << file << ":" << line;
                }
            }
        }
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

// Fault 7: where the main server's DocumentRoot is not read (here inside an
// <IfDefine> that is off), only the localhost host names the project, and
// the server only warns about a folder that does not exist (AH00112): the
// switch is refused all the same, and nothing changes.
TEST(ApacheHostOnlyRoot, ASwitchToAMissingFolderIsRefused) {
    const ServedLayout served(ApacheLayoutKind::HostSectionApart);
    const fs::path& conf = served.layout.conf;
    writeFile(conf, replaceAll(readFile(conf), "DocumentRoot \"${INSTALL_DIR}/www\"\n",
                               "<IfDefine MAIN_SITE>\nDocumentRoot \"${INSTALL_DIR}/www\"\n</IfDefine>\n"));
    const fs::path projects = served.work / "data" / "projects.cfg";
    const fs::path gone = served.temp.path / "gone";
    writeFile(projects, readFile(projects) + "{PROJECT_NAME}Gone\n{PROJECT_SRC}" + gone.string() + "\n");
    const std::string confBefore = readFile(conf);
    const std::string hostsBefore = readFile(served.layout.vhostFile);

    const auto result = runWithArguments(served.work, {"switch", "gone"},
                                         {"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "The web server rejected the new configuration, so it was not applied:\n"
                          "AH00112: Warning: DocumentRoot [" + gone.string() + "] does not exist\n");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(readFile(conf), confBefore);
    EXPECT_EQ(readFile(served.layout.vhostFile), hostsBefore);
    EXPECT_EQ(served.get("/").body, pageOf(served.layout.initialRoot)) << served.failureContext();
}

INSTANTIATE_TEST_SUITE_P(Layouts, ApacheLayoutTest, ::testing::ValuesIn(APACHE_LAYOUT_KINDS),
                         [](const auto& info) { return layoutName(info.param); });

}  // namespace
}  // namespace docroot::testing
