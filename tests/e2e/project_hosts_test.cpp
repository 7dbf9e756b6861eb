// Every project at its own name, against real Apache layouts served by the
// stand-in manager and asked by Host header: each project answers at its
// name with its .htaccess obeyed and every other URL as before; switch, add
// and delete keep the names in step; hosts off gives every byte back; a
// name another site has is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/apache_layouts.h"
#include "os/hosts_file.h"
#include "switching/hosts_config.h"

namespace docroot::testing {
namespace {

// The expected names follow from the listed project names: "Project A" becomes
// project-a.localhost, in lower case with a hyphen for the space.
constexpr const char* HOST_A = "project-a.localhost";
constexpr const char* HOST_B = "project-b.localhost";
// Ends the output of a command that restarted the service. A command that changed nothing is
// expected without it, so its absence is checked as well.
constexpr const char* RESTARTED = "Restarting WAMP Service, please wait...\nService started successfully!\n";

// The answer to GET `path` with "Host: `host`", waiting a little for a
// server that is still coming up.
HttpAnswer answerAt(const ServedLayout& served, const std::string& host, const std::string& path) {
    // The steady clock keeps the ten seconds right even if the system time is changed during the
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        HttpAnswer answer = httpGetFor(served.layout.port, path, host);
        // Status 0 is taken as no answer yet. Any other status is returned at once, an error page
        // included, so this waits for a server to come up but not for the right page. Past the
        // deadline the last answer is returned, and the caller's comparison fails on it instead of
        // the test hanging.
        if (answer.status != 0 || std::chrono::steady_clock::now() > deadline) {
            return answer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Every URL of the layout but the projects' own names: localhost's page,
// its .htaccess rule and CGI script, the other sites and folders.
std::vector<std::string> otherAnswers(const ServedLayout& served) {
    // The order is fixed, since two results of this function are compared element by element.
    std::vector<OtherUrl> urls{{"localhost", served.layout.port, "/"},
                               {"localhost", served.layout.port, "/hello"},
                               {"localhost", served.layout.port, CGI_SCRIPT_URL},
                               {"127.0.0.1", served.layout.port, "/"}};
    urls.insert(urls.end(), served.layout.otherUrls.begin(), served.layout.otherUrls.end());
    std::vector<std::string> answers;
    for (const auto& url : urls) {
        // Asks once, without the retries of answerAt, so a server still starting would be recorded
        // as a changed answer. Call it when the server is known to be up.
        const HttpAnswer answer = httpGetFor(url.port, url.path, url.host);
        // The port is left out of the text. Two URLs that differ in the port alone are told apart
        // by their place in the list.
        answers.push_back(url.host + url.path + " " + std::to_string(answer.status) + " " + answer.body);
    }
    return answers;
}

// What a project's name answers: its page, at "/" and through its .htaccess.
void expectServedAt(const ServedLayout& served, const std::string& host, const fs::path& project) {
    // Only the bodies are compared. "/hello" has to give the same page as "/", which a server that
    // ignored the project's .htaccess would not do.
    EXPECT_EQ(answerAt(served, host, "/").body, pageOf(project)) << host << served.failureContext();
    EXPECT_EQ(answerAt(served, host, "/hello").body, pageOf(project)) << host << served.failureContext();
}

// Runs the tool against one served layout. It holds a reference, so the ServedLayout must outlive
// it, and it is filled by position: the layout first, then the hosts file.
struct Hosts {
    const ServedLayout& served;
    fs::path hostsFile;

    CommandResult run(const std::vector<std::string>& args) const {
        // Both variables go with every command: the bus address leads the tool to this layout's
        // manager, and the other one to a hosts file in the temporary folder instead of the
        // machine's own.
        return runWithArguments(served.work, args,
                                {"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address,
                                 std::string(os::HOSTS_FILE_VARIABLE) + "=" + hostsFile.string()});
    }
    std::string url(const std::string& host) const {
        return "http://" + host + ":" + std::to_string(served.layout.port) + "/";
    }
};

// Main server only, WampServer's *:PORT hosts, IP-based hosts.
class ProjectHostsTest : public ::testing::TestWithParam<ApacheLayoutKind> {};

// Takes a copy of the files and the answers first, then turns hosts on, on again and off,
// comparing with that copy after each change.
TEST_P(ProjectHostsTest, EachProjectAnswersAtItsNameAndOffGivesEveryByteBack) {
    const ServedLayout served(GetParam());
    const ApacheLayout& layout = served.layout;
    const Hosts hosts{served, served.temp.path / "hosts"};
    // The lines end in CRLF on purpose: the block the tool adds must use the same line ends, and
    // removing it must restore these exact bytes.
    const std::string names = "127.0.0.1 localhost\r\n::1 localhost\r\n";
    writeFile(hosts.hostsFile, names);
    const std::string conf = readFile(layout.conf);
    // A layout without a virtual-host file has an empty path here, so nothing is read; the
    // comparison after hosts off has the same condition.
    const std::string vhosts = layout.vhostFile.empty() ? std::string() : readFile(layout.vhostFile);
    // An assertion, because a baseline taken from a server that is not serving would make the
    // later comparisons meaningless.
    ASSERT_EQ(served.get("/").body, pageOf(layout.initialRoot)) << served.failureContext();
    const std::vector<std::string> before = otherAnswers(served);

    CommandResult result = hosts.run({"hosts", "on", "--hosts-file"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Hosts on: each project is also served at its own name.\n"
                          "Project A\tproject-a.localhost\t" + hosts.url(HOST_A) + "\n"
                          "Project B\tproject-b.localhost\t" + hosts.url(HOST_B) + "\n"
                          "The hosts file " + hosts.hostsFile.string() + " names them too.\n" + RESTARTED);
    expectServedAt(served, HOST_A, layout.projectA);
    expectServedAt(served, HOST_B, layout.projectB);
    // Comes after expectServedAt, whose retries have already waited for the restarted server.
    EXPECT_EQ(otherAnswers(served), before);
    const fs::path hostsConf = layout.conf.parent_path() / "docroot-switch-hosts.conf";
    EXPECT_TRUE(fs::exists(hostsConf));
    // The old text must stand unchanged in front, with just the comment and the Include line added
    // at its end.
    EXPECT_EQ(readFile(layout.conf), conf + std::string(HOSTS_INCLUDE_COMMENT) + "\nInclude \"" +
                                         hostsConf.string() + "\"\n");
    // Each name gets an IPv4 and an IPv6 line, between two marker lines that set the tool's block
    // apart from the user's entries.
    EXPECT_EQ(readFile(hosts.hostsFile),
              names +
                  "# docroot-switch: the projects' names (docroot-switch hosts off removes them)\r\n"
                  "127.0.0.1 project-a.localhost\r\n::1 project-a.localhost\r\n"
                  "127.0.0.1 project-b.localhost\r\n::1 project-b.localhost\r\n# docroot-switch: end\r\n");

    // A second run must find nothing to do: the text lacks RESTARTED, so the service is left
    // running. The hosts file is still reported, though --hosts-file is not given again.
    result = hosts.run({"hosts", "on"});
    EXPECT_EQ(result.out, "Hosts are on already, in step with the projects; nothing was changed.\n"
                          "Project A\tproject-a.localhost\t" + hosts.url(HOST_A) + "\n"
                          "Project B\tproject-b.localhost\t" + hosts.url(HOST_B) + "\n"
                          "The hosts file " + hosts.hostsFile.string() + " names them too.\n");
    EXPECT_EQ(result.status, 0);

    result = hosts.run({"hosts", "off"});
    EXPECT_EQ(result.out, "Hosts off: the projects are served at localhost alone again.\n" + std::string(RESTARTED));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(layout.conf), conf);
    if (!layout.vhostFile.empty()) {
        EXPECT_EQ(readFile(layout.vhostFile), vhosts);
    }
    EXPECT_FALSE(fs::exists(hostsConf));
    EXPECT_EQ(readFile(hosts.hostsFile), names);
    EXPECT_EQ(otherAnswers(served), before);
    // The server may still answer an unknown name with its default site, so the check is that
    // project A's page is gone, not that the request fails.
    EXPECT_NE(answerAt(served, HOST_A, "/").body, pageOf(layout.projectA));
}

// Each step builds on the one before: localhost moves to B, C is added, A is deleted, and undo
// returns localhost to the initial folder. Hosts are turned on without --hosts-file, so the
// expected texts mention no hosts file.
TEST_P(ProjectHostsTest, SwitchAddAndDeleteKeepTheNamesInStep) {
    const ServedLayout served(GetParam());
    const ApacheLayout& layout = served.layout;
    const Hosts hosts{served, served.temp.path / "hosts"};
    ASSERT_EQ(hosts.run({"hosts", "on"}).status, 0);

    // The name is typed in lower case, yet must find "Project B".
    CommandResult result = hosts.run({"switch", "project b"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();
    expectServedAt(served, HOST_A, layout.projectA);
    expectServedAt(served, HOST_B, layout.projectB);

    const fs::path projectC = served.temp.path / "My Sites" / "project c";
    fs::create_directories(projectC);
    writeFile(projectC / "index.html", pageOf(projectC));
    // expectServedAt also asks for "/hello", which needs the same rule in the new project.
    writeFile(projectC / ".htaccess", readFile(layout.projectA / ".htaccess"));
    // A server running as another user must be able to enter the folder. The add option keeps the
    // permissions already there; without it they would be replaced.
    fs::permissions(served.temp.path / "My Sites", fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    result = hosts.run({"add", "Project C", projectC.string()});
    EXPECT_EQ(result.out, "Project Added!\nIt is also served at " + hosts.url("project-c.localhost") + "\n" +
                              RESTARTED);
    EXPECT_EQ(result.status, 0) << result.err;
    expectServedAt(served, "project-c.localhost", projectC);

    // Project A is not the one localhost serves at this point, B is.
    result = hosts.run({"delete", "Project A"});
    EXPECT_EQ(result.out, "Project deleted: Project A (" + layout.projectA.string() + ")\n" + RESTARTED);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(answerAt(served, HOST_A, "/").body, pageOf(layout.projectA));

    result = hosts.run({"hosts"});
    EXPECT_EQ(result.out, "Hosts: on\nProject B\tproject-b.localhost\t" + hosts.url(HOST_B) +
                              "\nProject C\tproject-c.localhost\t" + hosts.url("project-c.localhost") + "\n");
    result = hosts.run({"hosts", "--json"});
    EXPECT_NE(result.out.find("\"enabled\": true"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"host\": \"project-c.localhost\""), std::string::npos) << result.out;
    result = hosts.run({"list", "--json"});
    EXPECT_NE(result.out.find("\"url\": \"" + hosts.url(HOST_B) + "\""), std::string::npos) << result.out;

    // Neither the add nor the delete is in the history: undo takes the
    // switch back, and the names stay.
    result = hosts.run({"undo"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(served.get("/").body, pageOf(layout.initialRoot)) << served.failureContext();
    expectServedAt(served, HOST_B, layout.projectB);
    expectServedAt(served, "project-c.localhost", projectC);
}

// Both parameterised tests run once for each layout. GoogleTest needs the names made here to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, ProjectHostsTest,
                         ::testing::Values(ApacheLayoutKind::Apache24Default, ApacheLayoutKind::CurrentWamp,
                                           ApacheLayoutKind::IpBased),
                         [](const auto& info) { return layoutName(info.param); });

// A name another site answers to is never taken from it: hosts on and an
// add that would are refused, naming the site, and change nothing.
TEST(ProjectHosts, ANameAnotherSiteHasIsRefused) {
    const ServedLayout served(ApacheLayoutKind::IpBased);
    const ApacheLayout& layout = served.layout;
    const Hosts hosts{served, served.temp.path / "hosts"};
    std::string vhosts = readFile(layout.vhostFile);
    // A replacement of length 0 inserts the alias just before the ServerName line, so both belong
    // to the same site. If that line were not found, replace would throw and end the test.
    vhosts.replace(vhosts.find("    ServerName docs.test\n"), 0, "    ServerAlias shop.localhost\n");
    writeFile(layout.vhostFile, vhosts);
    const fs::path shop = served.temp.path / "shop";
    fs::create_directories(shop);
    const fs::path projects = served.work / "data" / "projects.cfg";
    // Written straight into the list, so that the clash exists before hosts are turned on: "Shop"
    // would get shop.localhost, the alias inserted above.
    writeFile(projects, readFile(projects) + "{PROJECT_NAME}Shop\n{PROJECT_SRC}" + shop.string() + "\n");
    const std::string conf = readFile(layout.conf);
    const std::string refused = "The host name shop.localhost is a name of the site docs.test (" +
                                layout.vhostFile.string() +
                                ":5), which is left as it is, so nothing was changed.\n";

    CommandResult result = hosts.run({"hosts", "on"});
    EXPECT_EQ(result.err, refused);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(layout.conf), conf);
    EXPECT_FALSE(fs::exists(layout.conf.parent_path() / "docroot-switch-hosts.conf"));

    // Without Shop the clash is gone and hosts can be turned on. Both steps are assertions because
    // the add below is refused over the name only while hosts are on.
    ASSERT_EQ(hosts.run({"delete", "Shop"}).status, 0);
    ASSERT_EQ(hosts.run({"hosts", "on"}).status, 0);
    // Read after the delete, so it has no Shop entry; finding it unchanged below shows that the
    // refused add wrote nothing to the list.
    const std::string list = readFile(projects);
    result = hosts.run({"add", "Shop", shop.string()});
    EXPECT_EQ(result.err, refused);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(projects), list);
}

}  // namespace
}  // namespace docroot::testing
