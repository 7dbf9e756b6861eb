// What the server serves, told alike by every command against a real Apache:
// `list`, `current` and `status` (and their documents) agree where the
// configuration reads otherwise line by line than as the server reads it; a
// switch and an undo tell each host as it then points; a restart never
// stops a server whose configuration it would refuse to start with.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "e2e/apache_layouts.h"
#include "text/text.h"

namespace docroot::testing {
namespace {

using nlohmann::json;

// The projects' folders as the configuration writes them.
std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// A document root and its section, which opens it.
std::string rootLines(const std::string& indent, const std::string& root) {
    return indent + "DocumentRoot " + root + "\n" + indent + "<Directory " + root + ">\n" + indent +
           "    AllowOverride All\n" + indent + "    Require all granted\n" + indent + "</Directory>\n";
}

// httpd.conf with its main DocumentRoot line replaced by `lines`.
void replaceMainRoot(const ApacheLayout& layout, const std::string& lines) {
    const std::string root = "DocumentRoot \"${SRVROOT}/htdocs\"\n";
    std::string conf = readFile(layout.conf);
    const auto at = conf.find(root);
    ASSERT_NE(at, std::string::npos) << conf;
    writeFile(layout.conf, conf.replace(at, root.size(), lines));
}

// Every command names `project` as the one the server serves.
void expectAllTell(const ServedLayout& served, const std::vector<std::string>& env, const std::string& project,
                   const fs::path& folder) {
    const auto current = runWithArguments(served.work, {"current"}, env);
    EXPECT_EQ(current.out, project + "\n") << current.err;
    EXPECT_EQ(current.status, 0);

    const auto list = runWithArguments(served.work, {"list"}, env);
    for (const std::string name : {"Project A", "Project B"}) {
        const std::string mark = name == project ? "* " : "  ";
        EXPECT_NE(list.out.find(mark + name + "\t"), std::string::npos) << list.out;
    }

    const auto status = runWithArguments(served.work, {"status"}, env);
    EXPECT_NE(status.out.find("\nDocumentRoot: " + project + " (" + folder.string() + ")\n"), std::string::npos)
        << status.out << status.err;
    EXPECT_EQ(status.status, 0) << status.err;

    const json listed = json::parse(runWithArguments(served.work, {"list", "--json"}, env).out);
    for (const auto& entry : listed["projects"]) {
        EXPECT_EQ(entry["live"], entry["name"] == project) << listed.dump();
    }
    const json document = json::parse(runWithArguments(served.work, {"status", "--json"}, env).out);
    EXPECT_EQ(document["documentRoot"]["project"], project) << document.dump();
}

TEST(ServedStateTest, EveryCommandTellsWhatTheServerServesWhereLinesReadOtherwise) {
    const struct {
        const char* what;
        // The main root's lines: Project A is served, Project B only seems to be.
        std::string (*rootLines)(const ApacheLayout& layout);
    } cases[] = {
        {"a Define changed only inside an inactive <IfModule>",
         [](const ApacheLayout& layout) {
             return "Define SITE " + quoted(layout.projectA) + "\n<IfModule no_such_module>\n    Define SITE " +
                    quoted(layout.projectB) + "\n</IfModule>\n" + rootLines("", "\"${SITE}\"");
         }},
        {"the main DocumentRoot only in an included file",
         [](const ApacheLayout& layout) {
             writeFile(layout.serverRoot / "conf" / "root.conf", rootLines("", quoted(layout.projectA)));
             return std::string("Include conf/root.conf\n");
         }},
        {"an <IfDefine> alternative",
         [](const ApacheLayout& layout) {
             return "<IfDefine !NO_SUCH_DEFINE>\n" + rootLines("    ", quoted(layout.projectA)) +
                    "</IfDefine>\n<IfDefine NO_SUCH_DEFINE>\n" + rootLines("    ", quoted(layout.projectB)) +
                    "</IfDefine>\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ServedLayout served(ApacheLayoutKind::Apache24Default);
        const ApacheLayout& layout = served.layout;
        const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
        replaceMainRoot(layout, c.rootLines(layout));
        expectAllTell(served, env, "Project A", layout.projectA);

        // A switch, and what each command then tells, is what is served.
        const auto switched = runWithArguments(served.work, {"switch", "Project B"}, env);
        EXPECT_EQ(switched.status, 0) << switched.out << switched.err << served.failureContext();
        EXPECT_NE(switched.out.find("\nSwitched: Project A -> Project B\n"), std::string::npos) << switched.out;
        EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();
        expectAllTell(served, env, "Project B", layout.projectB);
    }
}

// An undo tells where it went back to, and each host as it now points, which
// need not be where the main server points.
TEST(ServedStateTest, AnUndoTellsTheProjectAndEachHostAsItNowPoints) {
    const ServedLayout served(ApacheLayoutKind::CurrentWamp);
    const ApacheLayout& layout = served.layout;
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    // The host for localhost serves Project B, the main server its own folder.
    std::string hosts = readFile(layout.vhostFile);
    for (const auto& [line, now] : {std::pair{"DocumentRoot \"${INSTALL_DIR}/www\"", "DocumentRoot "},
                                    std::pair{"<Directory \"${INSTALL_DIR}/www/\">", "<Directory "}}) {
        const auto at = hosts.find(line);
        ASSERT_NE(at, std::string::npos) << hosts;
        const std::string replaced = now + quoted(layout.projectB) + (now[0] == '<' ? ">" : "");
        hosts.replace(at, std::string_view(line).size(), replaced);
    }
    writeFile(layout.vhostFile, hosts);
    const std::string hostsFile = layout.vhostFile.string();

    const auto switched = runWithArguments(served.work, {"switch", "Project A", "--json"}, env);
    ASSERT_EQ(switched.status, 0) << switched.err << served.failureContext();
    const json change = json::parse(switched.out);
    EXPECT_EQ(change["kind"], "switch");
    EXPECT_EQ(change["to"], "Project A");
    EXPECT_EQ(change["restart"], "started");
    EXPECT_EQ(change["restartWay"], "graceful");
    ASSERT_EQ(change["virtualHosts"].size(), 1u) << change.dump();
    EXPECT_EQ(change["virtualHosts"][0]["documentRoot"]["project"], "Project A");

    const auto undone = runWithArguments(served.work, {"undo"}, env);
    EXPECT_EQ(undone.status, 0) << undone.err << served.failureContext();
    const std::string wwwLine = "Undone: Project A -> ";
    ASSERT_NE(undone.out.find("\n" + wwwLine), std::string::npos) << undone.out;
    EXPECT_EQ(undone.out.find(" points there too."), std::string::npos) << undone.out;
    EXPECT_NE(undone.out.find("\nThe virtual host for localhost in " + hostsFile + ":"), std::string::npos)
        << undone.out;
    EXPECT_NE(undone.out.find(" points at Project B (" + layout.projectB.string() + ").\n"), std::string::npos)
        << undone.out;
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();
}

// A restart has the server check the configuration as it is first: a broken
// line leaves the service as it was, still serving.
TEST(ServedStateTest, ARestartTheServerWouldRefuseLeavesTheServiceServing) {
    const ServedLayout served(ApacheLayoutKind::CurrentWamp);
    const ApacheLayout& layout = served.layout;
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    ASSERT_EQ(served.get("/").body, pageOf(layout.initialRoot)) << served.failureContext();
    writeFile(layout.vhostFile, readFile(layout.vhostFile) + "NoSuchDirective here\n");

    const auto restarted = runWithArguments(served.work, {"restart"}, env);
    EXPECT_EQ(restarted.status, 3);
    EXPECT_EQ(restarted.out, "");
    EXPECT_EQ(restarted.err.rfind("The web server refuses the configuration as it is, so the service was not "
                                  "restarted:\n",
                                  0),
              0u)
        << restarted.err;
    EXPECT_NE(restarted.err.find(layout.vhostFile.string()), std::string::npos) << restarted.err;
    const auto events = managerEvents(served.manager);
    for (const char* asked : {"reload", "restart", "stop"}) {
        EXPECT_EQ(std::count(events.begin(), events.end(), asked), 0) << asked << served.failureContext();
    }
    EXPECT_EQ(served.get("/").body, pageOf(layout.initialRoot)) << served.failureContext();
}

}  // namespace
}  // namespace docroot::testing
