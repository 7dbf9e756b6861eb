// The command line against the real Apache layouts, served through the
// stand-in manager: the status names the project the server points at,
// before and after a switch, and a refused switch changes nothing.
#include <gtest/gtest.h>

#include "e2e/apache_layouts.h"
#include "text/paths.h"

namespace docroot::testing {
namespace {

constexpr std::string_view DOCUMENT_ROOT_LABEL = "DocumentRoot: ";

// What the status line of the main DocumentRoot shows.
std::string shownRoot(const std::string& status) {
    const auto start = status.find(DOCUMENT_ROOT_LABEL);
    if (start == std::string::npos) {
        return "";
    }
    const auto from = start + DOCUMENT_ROOT_LABEL.size();
    return status.substr(from, status.find('\n', from) - from);
}

// The line of the first <VirtualHost head in `file`; 0 for none.
int hostLine(const fs::path& file) {
    if (file.empty()) {
        return 0;
    }
    const std::string text = readFile(file);
    int line = 1;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
        if (text.compare(at, 13, "<VirtualHost ") == 0) {
            return line;
        }
        if (text.find('\n', at) == std::string::npos) {
            break;
        }
    }
    return 0;
}

class CommandLineLayoutTest : public ::testing::TestWithParam<ApacheLayoutKind> {};

TEST_P(CommandLineLayoutTest, TheStatusNamesTheProjectBeforeAndAfterASwitch) {
    const ServedLayout served(GetParam());
    const ApacheLayout& layout = served.layout;
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};

    // As it comes, the layout serves a folder of no project: a bare path.
    auto result = runWithArguments(served.work, {"status"}, env);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("httpd.conf: " + layout.conf.string() + "\n", 0), 0u) << result.out;
    EXPECT_TRUE(samePath(shownRoot(result.out), layout.initialRoot.string())) << result.out;
    // The host's file and the line of its head, its address and name.
    const std::string hostLabel = "\nVirtual host for localhost in " + layout.vhostFile.string() + ":" +
                                  std::to_string(hostLine(layout.vhostFile)) + " (*:" + std::to_string(layout.port) +
                                  ", localhost): ";
    if (!layout.vhostFile.empty()) {
        const auto shown = result.out.find(hostLabel);
        ASSERT_NE(shown, std::string::npos) << result.out;
        const auto from = shown + hostLabel.size();
        EXPECT_TRUE(samePath(result.out.substr(from, result.out.find('\n', from) - from), layout.initialRoot.string()))
            << result.out;
    }
    EXPECT_NE(result.out.find("\nService wampapache: running\n"), std::string::npos) << result.out;

    result = runWithArguments(served.work, {"switch", "project b"}, env);
    const std::string alsoChanged = layout.vhostFile.empty() ? std::string()
                                                             : "The virtual host for localhost in " +
                                                                   layout.vhostFile.string() + " points there too.\n";
    // The folder before, as the server read it, which no project has.
    const std::string named = "HTTPD Modified! Project switched.\nSwitched: ";
    ASSERT_TRUE(result.out.starts_with(named)) << result.out;
    const auto arrow = result.out.find(" -> Project B\n", named.size());
    ASSERT_NE(arrow, std::string::npos) << result.out;
    EXPECT_TRUE(samePath(result.out.substr(named.size(), arrow - named.size()), layout.initialRoot.string()))
        << result.out;
    EXPECT_EQ(result.out.substr(arrow), " -> Project B\n" + alsoChanged + layout.toldAfterSwitch +
                                            "Restarting WAMP Service, please wait...\nService started successfully!\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();

    result = runWithArguments(served.work, {"status"}, env);
    const std::string namedB = "Project B (" + layout.projectB.string() + ")\n";
    EXPECT_EQ(result.out,
              "httpd.conf: " + layout.conf.string() + "\nDocumentRoot: " + namedB +
                  (layout.vhostFile.empty() ? "" : hostLabel.substr(1) + namedB) +
                  "Service wampapache: running\nhttpd.conf of the service wampapache: " + layout.conf.string() + "\n");
    result = runWithArguments(served.work, {"list"}, env);
    EXPECT_EQ(result.out,
              "  Project A\t" + layout.projectA.string() + "\n* Project B\t" + layout.projectB.string() + "\n");

    // A folder that has gone: the server refuses, no file changes (3).
    const fs::path projects = served.work / "data" / "projects.cfg";
    writeFile(projects,
              readFile(projects) + "{PROJECT_NAME}Gone\n{PROJECT_SRC}" + (served.temp.path / "gone").string() + "\n");
    const std::string conf = readFile(layout.conf);
    const std::string vhosts = layout.vhostFile.empty() ? "" : readFile(layout.vhostFile);
    result = runWithArguments(served.work, {"switch", "gone"}, env);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("The web server rejected the new configuration, so it was not applied:\n", 0), 0u)
        << result.err;
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(readFile(layout.conf), conf);
    if (!layout.vhostFile.empty()) {
        EXPECT_EQ(readFile(layout.vhostFile), vhosts);
    }
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();
}

INSTANTIATE_TEST_SUITE_P(Layouts, CommandLineLayoutTest, ::testing::ValuesIn(APACHE_LAYOUT_KINDS),
                         [](const auto& info) { return layoutName(info.param); });

}  // namespace
}  // namespace docroot::testing
