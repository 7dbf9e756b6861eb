// The command line in this process: its data folder in a temporary folder
// (the working folder stays as it is), a stand-in service manager and a
// stand-in server program.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/messages.h"
#include "app/report.h"
#include "support/fake_server_program.h"
#include "support/fake_service_manager.h"
#include "text/paths.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

class InProcessCommandLineTest : public ::testing::Test {
protected:
    // The configuration points at /srv/www, so Www is the live project at the start and Shop is
    // the one to switch to. Neither folder is created; the tests compare the paths as text.
    void SetUp() override {
        fs::create_directories(temp.path / "data");
        fs::create_directories(temp.path / "conf");
        conf = (temp.path / "conf" / "httpd.conf").string();
        writeFile(conf, fileLines({"DocumentRoot \"/srv/www\"", "<Directory \"/srv/www\">", "</Directory>"}));
        writeFile(data.locationFile(), conf + std::string(LINE_END));
        writeFile(data.projectFile(), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}/srv/shop", "{PROJECT_NAME}Www",
                                                 "{PROJECT_SRC}/srv/www"}));
        // One service, as most installs have.
        manager.unknown = {"wampapache64"};
    }

    CommandResult run(const std::vector<std::string>& args) { return runIn(data, args); }

    // Output and errors are captured apart, so a test can tell which stream a message went to.
    // Both consoles get empty input, so a command that waited for an answer would meet the end of
    // the input at once. The context is built anew for each run around the same fakes.
    CommandResult runIn(const DataFolder& folder, const std::vector<std::string>& args) {
        CapturedConsole out("");
        CapturedConsole err("");
        const Context context{folder, manager, server, clock.retryClock(), {}};
        CommandResult result;
        result.status = runCommandLine(args, out.console.output, err.console.output, context);
        result.out = out.output();
        result.err = err.output();
        return result;
    }

    // Every file the tool keeps or changes, and whether a temporary one is
    // left: to show that a command changed nothing.
    std::string files() const {
        // The path of a leftover temporary file becomes part of the text, so comparing this string
        // before and after a command finds a forgotten file even where the three contents are the
        // same. It reads the fixture's own conf, not another one that a test has stored with
        // `location`.
        std::string all = readFile(conf) + "|" + readFile(data.locationFile()) + "|" + readFile(data.projectFile());
        for (const auto& temporary : {data.projectTemporary(), data.locationTemporary(), data.configTemporary()}) {
            all += fs::exists(temporary) ? "|" + temporary : "";
        }
        return all;
    }

    // Must stay declared before `data`: members are initialized in the order of their declaration,
    // and the initializer of `data` reads temp.path.
    ScopedTempDir temp;
    DataFolder data{(temp.path / "data").string()};
    std::string conf;
    FakeServiceManager manager;
    FakeServerProgram server;
    FakeClock clock;
};

TEST_F(InProcessCommandLineTest, SwitchListAndStatusWorkOnTheGivenDataFolder) {
    // The name is typed in small letters, and the messages show it as it is stored. Both the
    // DocumentRoot line and the Directory line must follow the switch.
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.out,
              "HTTPD Modified! Project switched.\nSwitched: Www -> Shop\nRestarting WAMP Service, please wait...\n"
              "Service started successfully!\n");
    EXPECT_EQ(switched.err, "");
    EXPECT_EQ(switched.status, EXIT_DONE);
    EXPECT_EQ(readFile(conf), fileLines({"DocumentRoot \"/srv/shop\"", "<Directory \"/srv/shop\">", "</Directory>"}));
    // The service is looked up, then restarted.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "stop wampapache", "start wampapache",
                                                       "state wampapache"}));

    // The listing reads the configuration the switch has just written, so the asterisk has moved
    // to Shop, the live project.
    const CommandResult listed = run({"list"});
    EXPECT_EQ(listed.out, "* Shop\t/srv/shop\n  Www\t/srv/www\n");
    EXPECT_EQ(listed.status, EXIT_DONE);

    manager.stateAnswers = {os::ServiceState::Stopped};
    const CommandResult status = run({"status"});
    EXPECT_EQ(status.out, "httpd.conf: " + conf + "\nDocumentRoot: Shop (" + shownPath("/srv/shop") +
                              ")\nService wampapache: stopped\n");
    EXPECT_EQ(status.status, EXIT_DONE);
}

// The exit status depends on two answers: whether the start was accepted, and what state the
// service is in afterwards. An accepted start followed by a stopped service still counts as not
// restarted.
TEST_F(InProcessCommandLineTest, TheRestartsOutcomeGivesTheExitStatus) {
    // The error log is looked for beside the conf folder: for conf/httpd.conf in the temporary
    // folder that is logs/error.log, which this test does not create. The refused start has no
    // line about the log.
    const struct {
        const char* what;
        std::vector<os::StartResult> starts;
        std::vector<os::ServiceState> states;
        std::string err;
        int status;
    } cases[] = {
        {"started", {os::StartResult::Accepted}, {os::ServiceState::Running}, "", EXIT_DONE},
        {"stopped again",
         {os::StartResult::Accepted},
         {os::ServiceState::Stopped},
         "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n"
         "The web server's error log " +
             (temp.path / "logs" / "error.log").string() + " is not there.\n",
         EXIT_NOT_RESTARTED},
        {"refused",
         {os::StartResult::Refused},
         {},
         "Unable to start service. You will need to do so manually. [Error #SCP-2]\n",
         EXIT_NOT_RESTARTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager.startAnswers = c.starts;
        // The refused start has no states of its own, so the Stopped of the case before it stays
        // set. It makes no difference there, as the expected error is that of the refusal alone.
        if (!c.states.empty()) {
            manager.stateAnswers = c.states;
        }
        // Www is live already, so the configuration stays on the same project in every case, and
        // the restart is still carried out. That lets the loop run without putting the file back.
        const CommandResult result = run({"switch", "Www"});
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(InProcessCommandLineTest, AddDeleteAndLocationChangeOnlyTheGivenDataFolder) {
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    // The blanks around the name and the quotes around the path are taken off before they are
    // stored, as the project file below shows.
    EXPECT_EQ(run({"add", " Blog ", "\"" + blog + "\""}).out, "Project Added!\n");
    EXPECT_EQ(run({"delete", "shop"}).out, "Project deleted: Shop (/srv/shop)\n");
    // A deletion removes both lines of its project, and an addition goes to the end, so Www moves
    // up to the first place and Blog follows it.
    EXPECT_EQ(readFile(data.projectFile()),
              fileLines({"{PROJECT_NAME}Www", "{PROJECT_SRC}/srv/www", "{PROJECT_NAME}Blog", "{PROJECT_SRC}" + blog}));

    // The list in the error already reflects the addition and the deletion above: Shop is gone and
    // Blog is there.
    const CommandResult unknown = run({"delete", "nothing"});
    EXPECT_EQ(unknown.err, "No project is named: nothing\nThe projects:\n  Www\t/srv/www\n  Blog\t" + blog + "\n");
    EXPECT_EQ(unknown.status, EXIT_USAGE);

    const std::string other = (temp.path / "conf" / "other-httpd.conf").string();
    writeFile(other, fileLines({"DocumentRoot \"/srv/www\"", "<Directory \"/srv/www\">"}));
    // With a path, `location` stores it; without one it prints the stored path alone on a line.
    // The second call therefore checks what the first one wrote.
    EXPECT_EQ(run({"location", other}).out, "HTTPD File Location Changed!\n");
    EXPECT_EQ(run({"location"}).out, other + "\n");
    EXPECT_EQ(readFile(data.locationFile()), other + std::string(LINE_END));
}

TEST_F(InProcessCommandLineTest, CurrentNamesTheLiveProjectAndRestartRestartsAsASwitchDoes) {
    const CommandResult www = run({"current"});
    EXPECT_EQ(www.out, "Www\n");
    EXPECT_EQ(www.status, EXIT_DONE);

    // A root that belongs to no project leaves the standard output empty and puts the folder in
    // the error, so a script that captures the name gets nothing rather than a path.
    writeFile(conf, fileLines({"DocumentRoot \"/srv/elsewhere\"", "<Directory \"/srv/elsewhere\">"}));
    const CommandResult none = run({"current"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "The DocumentRoot is no project's folder: /srv/elsewhere\n");
    EXPECT_EQ(none.status, EXIT_FATAL);

    const CommandResult restarted = run({"restart"});
    EXPECT_EQ(restarted.out, "Restarting WAMP Service, please wait...\nService started successfully!\n");
    EXPECT_EQ(restarted.status, EXIT_DONE);
    // The list holds the calls of the restart alone, although `current` ran twice before it:
    // naming the live project does not touch the service manager.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "stop wampapache", "start wampapache",
                                                       "state wampapache"}));
    // A restart leaves the configuration alone, even where its DocumentRoot is no project's
    // folder.
    EXPECT_EQ(readFile(conf), fileLines({"DocumentRoot \"/srv/elsewhere\"", "<Directory \"/srv/elsewhere\">"}));

    manager.stateAnswers = {os::ServiceState::Stopped};
    EXPECT_EQ(run({"restart"}).status, EXIT_NOT_RESTARTED);
}

// Where the service takes a graceful restart, a switch and `restart` take
// that way, with the same messages, and say so in the documents and the
// history; `restart --stop-start` stops and starts it all the same.
TEST_F(InProcessCommandLineTest, TheGracefulWayUnlessTheStopAndStartIsAskedFor) {
    // A new manager drops the recorded calls, so each part can compare them from the first one. It
    // also loses what SetUp told it, so the unknown service has to be named again. An accepted
    // graceful answer is what opens the graceful way.
    const auto fresh = [this] {
        manager = FakeServiceManager();
        manager.unknown = {"wampapache64"};
        manager.gracefulAnswers = {os::StartResult::Accepted};
    };
    fresh();
    // Parsing the whole output also checks that nothing else was printed: the parser throws on
    // text after the document, so a stray progress message would fail the test.
    const auto switched = nlohmann::json::parse(run({"switch", "shop", "--json"}).out);
    EXPECT_EQ(switched["restart"], "started");
    EXPECT_EQ(switched["restartWay"], "graceful");
    // One graceful call takes the place of the stop and the start. The state is still asked for,
    // followed by the question whether the graceful restart failed.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "graceful wampapache", "state wampapache",
                                                       "graceful failed? wampapache"}));
    const auto history = nlohmann::json::parse(run({"history", "--json"}).out)["history"];
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["restart"], nlohmann::json({{"way", "graceful"}, {"finished", true}}));
    // The line begins with the time of the switch, which differs from run to run, so the search
    // starts at the " UTC" that follows it.
    EXPECT_NE(run({"history"}).out.find(" UTC  switch  Www -> Shop  (restarted gracefully)\n"), std::string::npos);

    const std::string started = "Restarting WAMP Service, please wait...\nService started successfully!\n";
    for (const bool stopAndStart : {false, true}) {
        SCOPED_TRACE(stopAndStart ? "--stop-start" : "graceful");
        fresh();
        const CommandResult restarted =
            run(stopAndStart ? std::vector<std::string>{"restart", "--stop-start"} : std::vector<std::string>{"restart"});
        EXPECT_EQ(restarted.out, started);
        EXPECT_EQ(restarted.status, EXIT_DONE);
        // Index 2 is the first call after the two connects, the one that tells the two ways apart.
        // If fewer calls were made, at() throws and the test fails instead of reading past the
        // end.
        EXPECT_EQ(manager.calls.at(2), stopAndStart ? "stop wampapache" : "graceful wampapache");
    }
}

// Everything up to the server's check and nothing after: the diff, the
// verdict, no file replaced, nothing restarted, no temporary file left.
TEST_F(InProcessCommandLineTest, ADryRunShowsTheChangeAndTheVerdictAndChangesNothing) {
    const std::string before = readFile(conf);
    // Both headers name the same file, as the new text is never put in place. The hunk counts
    // three lines on each side: the two that are replaced and </Directory>, which is kept as
    // context.
    const std::string diff = "--- " + conf + "\n+++ " + conf +
                             "\n@@ -1,3 +1,3 @@\n-DocumentRoot \"/srv/www\"\n-<Directory \"/srv/www\">\n"
                             "+DocumentRoot \"/srv/shop\"\n+<Directory \"/srv/shop\">\n </Directory>\n";
    // The reply says that the program ran and did not refuse; the first two fields are `ran` and
    // `refused`. The verdict printed below rests on this pair.
    server.answer = [](const FakeServerProgram::Run&) { return ServerReply{true, false, {}, false, {}}; };
    for (const char* flag : {"--dry-run", "-n"}) {
        const CommandResult result = run({"switch", flag, "shop"});
        EXPECT_EQ(result.out,
                  diff + "The web server accepts the new configuration. Nothing was changed: this was a dry run.\n");
        EXPECT_EQ(result.status, EXIT_DONE);
    }
    server.answer = [](const FakeServerProgram::Run&) {
        return ServerReply{true, true, {"AH00526: Syntax error on line 1 of x:"}, false, {}};
    };
    // The diff is still printed when the server refuses, on the standard output, while the verdict
    // and the server's own line go to the errors.
    const CommandResult refused = run({"switch", "shop", "-n"});
    EXPECT_EQ(refused.out, diff);
    EXPECT_EQ(refused.err,
              "The web server rejected the new configuration, so it was not applied:\n"
              "AH00526: Syntax error on line 1 of x:\n");
    EXPECT_EQ(refused.status, EXIT_REFUSED);

    EXPECT_EQ(readFile(conf), before);
    // Looking the service up and asking its state are allowed in a dry run; a stop, a start or a
    // graceful restart would fail here.
    for (const auto& call : manager.calls) {
        EXPECT_TRUE(call == "connect" || call.starts_with("state ")) << call;
    }
    // Counts the entries of the data folder: the location file and the project file that SetUp
    // wrote. A temporary file or a record in the history would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "data"), fs::directory_iterator()), 2);
}

// Names and paths with quotes, backslashes, tabs and other letters come
// back as they are stored.
TEST_F(InProcessCommandLineTest, TheJsonDocumentsHoldTheStatusAsItIs) {
    // The first project has the folder of the configuration's DocumentRoot, so the name that is
    // hardest to escape is also the live one and must come through in `list` and in `status`
    // alike.
    writeFile(data.projectFile(), fileLines({"{PROJECT_NAME}Sh\"op\\ \tТест", "{PROJECT_SRC}/srv/www",
                                             "{PROJECT_NAME}Café", "{PROJECT_SRC}/srv/café"}));
    const auto listed = nlohmann::json::parse(run({"list", "--json"}).out);
    ASSERT_EQ(listed["projects"].size(), 2u);
    EXPECT_EQ(listed["projects"][0]["name"], "Sh\"op\\ \tТест");
    EXPECT_EQ(listed["projects"][0]["path"], "/srv/www");
    EXPECT_EQ(listed["projects"][0]["live"], true);
    EXPECT_EQ(listed["projects"][1]["name"], "Café");
    EXPECT_EQ(listed["projects"][1]["live"], false);

    manager.statesBefore["wampapache"] = os::ServiceState::Stopped;
    const CommandResult status = run({"status", "--json"});
    EXPECT_EQ(status.err, "");
    // The comparison is made after parsing, so it does not matter how the writer escaped the tab,
    // the quote or the other letters, as long as they come back the same.
    const auto document = nlohmann::json::parse(status.out);
    EXPECT_EQ(document["httpdConf"], conf);
    EXPECT_EQ(document["usable"], true);
    EXPECT_EQ(document["documentRoot"]["path"], "/srv/www");
    EXPECT_EQ(document["documentRoot"]["project"], "Sh\"op\\ \tТест");
    EXPECT_EQ(document["service"]["name"], "wampapache");
    EXPECT_EQ(document["service"]["state"], "stopped");
}

// The status reads the configuration as the server does: every file it
// includes, its Defines from any of them, one line for each host that
// answers localhost (one inheriting the main root); a configuration the
// server refuses, or a check that takes too long, ends with status 3.
TEST_F(InProcessCommandLineTest, TheStatusReadsTheConfigurationAsTheServerDoes) {
    const std::string hosts = (temp.path / "conf" / "hosts.conf").string();
    // WWW and SHOP are defined in neither file; their values come from the server's reply below.
    // Without that reply the roots could not be resolved to a project.
    writeFile(conf, fileLines({"DocumentRoot \"${WWW}\"", "Include \"" + hosts + "\""}));
    writeFile(hosts, fileLines({"<VirtualHost *:80>", "    ServerName localhost", "</VirtualHost>",
                                "<VirtualHost *:8080>", "    DocumentRoot \"${SHOP}\"", "</VirtualHost>",
                                "<VirtualHost *:8080>", "    ServerName api.test", "</VirtualHost>"}));
    ServerReply reply{
        true,
        false,
        {"Included configuration files:", "  (*) " + conf, "    (2) " + hosts,
         "VirtualHost configuration:", "*:80                   localhost (" + hosts + ":1)",
         "*:8080                 is a NameVirtualHost", "         default server main.example (" + hosts + ":4)",
         "         port 8080 namevhost main.example (" + hosts + ":4)",
         "         port 8080 namevhost api.test (" + hosts + ":7)", "Define: WWW=/srv/www", "Define: SHOP=/srv/shop"},
        false,
        {}};
    // The lambda holds a reference, so assigning to `reply` further down changes what the server
    // answers without setting a new function. `reply` must outlive every run that uses it.
    server.answer = [&reply](const FakeServerProgram::Run&) { return reply; };
    const std::string hostLines = "Virtual host for localhost in " + hosts + ":1 (*:80, localhost): Www (" +
                                  shownPath("/srv/www") + ")\n" + "Virtual host for localhost in " + hosts +
                                  ":4 (*:8080): Shop (" + shownPath("/srv/shop") + ")\n";

    const CommandResult shown = run({"status"});
    // rfind with position 0 finds the text at the very start or not at all, so this asks whether
    // the output begins with it. It stops at "Service " because the service's line is not the
    // matter here.
    EXPECT_EQ(shown.out.rfind("httpd.conf: " + conf + "\nDocumentRoot: Www (" + shownPath("/srv/www") + ")\n" +
                                  hostLines + "Service ",
                              0),
              0u)
        << shown.out;
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.status, EXIT_DONE);

    const auto document = nlohmann::json::parse(run({"status", "--json"}).out);
    ASSERT_EQ(document["virtualHosts"].size(), 2u);
    // The second host has no ServerName, so its name is null rather than the main.example that the
    // server prints for it. Its root is its own, so `inherited` is false; the first host has it
    // the other way round.
    EXPECT_EQ(document["virtualHosts"][1],
              nlohmann::json({{"file", hosts},
                              {"line", 4},
                              {"address", "*"},
                              {"port", 8080},
                              {"name", nullptr},
                              {"documentRoot", {{"path", "/srv/shop"}, {"project", "Shop"}}},
                              {"inherited", false}}));
    EXPECT_EQ(document["virtualHosts"][0]["inherited"], true);
    EXPECT_EQ(document["virtualHosts"][0]["name"], "localhost");

    // With the configuration refused there are no Defines to go by, so the root is shown as
    // written, ${WWW}, and the lines for the virtual hosts are gone. The service's line still
    // follows.
    reply = {true, true, {"AH00526: Syntax error on line 2 of " + conf + ":", "Bad"}, false, {}};
    const CommandResult refused = run({"status"});
    EXPECT_EQ(refused.out.rfind("httpd.conf: " + conf + "\nDocumentRoot: ${WWW}\nService ", 0), 0u) << refused.out;
    EXPECT_EQ(refused.err, "The web server refuses the current configuration:\nAH00526: Syntax error on line 2 of " +
                               conf + ":\nBad\n");
    EXPECT_EQ(refused.status, EXIT_REFUSED);

    // Here the fourth field is set: the check was cut off by its time limit. There are no lines to
    // show, so the message stands alone, and the exit status is the same as for a refusal.
    reply = {true, true, {}, true, {}};
    const CommandResult timedOut = run({"status"});
    EXPECT_EQ(timedOut.err, "The web server did not finish checking the current configuration within 30 seconds.\n");
    EXPECT_EQ(timedOut.status, EXIT_REFUSED);
}

// The running server started before httpd.conf last changed: a restart is
// pending; started after it, none is.
TEST_F(InProcessCommandLineTest, StatusTellsAPendingRestart) {
    // The start times are set a whole minute to either side of the file's own time, so a coarse
    // file time cannot turn the comparison round.
    const auto changed = *os::modifiedAt(conf);
    manager.runningSinces["wampapache"] = changed - std::chrono::minutes(1);
    const std::string pending = "Restart pending: the configuration changed after the server started.\n";
    // The notice is the last line of the status. Checking the end of the output also shows,
    // further down, that nothing follows the service's line when no restart is pending.
    EXPECT_TRUE(run({"status"}).out.ends_with("Service wampapache: running\n" + pending));
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], true);

    manager.runningSinces["wampapache"] = changed + std::chrono::minutes(1);
    EXPECT_TRUE(run({"status"}).out.ends_with("Service wampapache: running\n"));
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], false);

    // Nothing is known where the server refuses the configuration as it is.
    manager.runningSinces["wampapache"] = changed - std::chrono::minutes(1);
    server.answer = [](const FakeServerProgram::Run&) {
        ServerReply reply;
        reply.ran = true;
        reply.refused = true;
        reply.lines = {"AH00526: Syntax error"};
        return reply;
    };
    const CommandResult refused = run({"status"});
    EXPECT_EQ(refused.out.find(pending), std::string::npos) << refused.out;
    EXPECT_EQ(refused.status, EXIT_REFUSED);
    // Null means that it cannot be told, which a reader of the document must keep apart from
    // false. The text output makes no such difference: it leaves the notice out in both cases.
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], nullptr);
    server.answer = {};

    // Without a start time there is nothing to compare the file's time with, so the answer is null
    // although the server no longer refuses the configuration.
    manager.runningSinces.clear();
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], nullptr);
}

// A switch, its undo (which puts back every byte), and the history of both;
// an undo after the file was edited by hand names it and changes nothing.
TEST_F(InProcessCommandLineTest, HistoryAndUndo) {
    // Kept as the whole text of the file, since the undo is compared with it byte for byte and not
    // just by its DocumentRoot.
    const std::string before = readFile(conf);
    EXPECT_EQ(run({"history"}).out, "No switch has been made yet.\n");
    EXPECT_EQ(run({"undo"}).err, "There is no switch to undo.\n");
    ASSERT_EQ(run({"switch", "shop"}).status, EXIT_DONE);
    const std::string switched = readFile(conf);

    const CommandResult undone = run({"undo"});
    EXPECT_EQ(undone.out,
              "HTTPD Modified! Project switched.\nUndone: Shop -> Www\nRestarting WAMP Service, please wait...\n"
              "Service started successfully!\n");
    EXPECT_EQ(undone.status, EXIT_DONE);
    EXPECT_EQ(readFile(conf), before);

    // The newest entry comes first, so the undo is at 0 and the switch it took back at 1. The undo
    // is recorded as a change of its own and does not remove the switch.
    const auto history = nlohmann::json::parse(run({"history", "--json"}).out)["history"];
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["kind"], "undo");
    EXPECT_EQ(history[0]["from"], "Shop");
    EXPECT_EQ(history[0]["to"], "Www");
    EXPECT_EQ(history[1]["kind"], "switch");
    EXPECT_EQ(history[1]["from"], "Www");
    EXPECT_EQ(history[1]["to"], "Shop");
    EXPECT_EQ(history[1]["files"], nlohmann::json::array({conf}));
    EXPECT_EQ(history[0]["restart"], nlohmann::json({{"way", "stopAndStart"}, {"finished", true}}));
    const std::string text = run({"history"}).out;
    // The kind is padded to a common width: "undo" and four blanks take eight characters, as do
    // "switch" and two. The changed file follows on a line of its own, indented by four.
    EXPECT_NE(text.find(" UTC  undo    Shop -> Www  (stopped and started)\n    " + conf + "\n"), std::string::npos)
        << text;

    // The undo of the undo is the switch again.
    writeFile(conf, before + "# edited by hand\n");
    // A refused undo must not use up its entry. Once the old bytes are back the same command
    // succeeds, which also shows that the contents decide and not the time of the file, as writing
    // it again has changed that.
    const CommandResult refused = run({"undo"});
    EXPECT_EQ(refused.err, conf + " was changed after the last switch; nothing was undone.\n");
    EXPECT_EQ(refused.status, EXIT_FATAL);
    writeFile(conf, before);
    EXPECT_EQ(run({"undo"}).status, EXIT_DONE);
    EXPECT_EQ(readFile(conf), switched);
}

// The service runs another httpd.conf (the server of another version): the
// command line switches nothing and says how to store that one; the status
// shows both, and a restart still restarts the service.
TEST_F(InProcessCommandLineTest, AServiceRunningAnotherConfStopsTheSwitch) {
    // This file is complete and could be switched, so the refusal comes from the mismatch with the
    // stored path and not from a fault in the file.
    const std::string other = (temp.path / "other" / "conf" / "httpd.conf").string();
    fs::create_directories(temp.path / "other" / "conf");
    writeFile(other, fileLines({"DocumentRoot \"/srv/other\"", "<Directory \"/srv/other\">", "</Directory>"}));
    manager.configs["wampapache"] = serverReading(other);
    const std::string before = readFile(conf);

    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.out, "");
    EXPECT_EQ(switched.err,
              "The service wampapache runs " + other + ", not " + conf +
                  ".\nNothing was switched. To switch that one, store it first: docroot-switch location " + other +
                  "\n");
    EXPECT_EQ(switched.status, EXIT_FATAL);
    EXPECT_EQ(readFile(conf), before);
    // The one connect is the lookup that found the mismatch. The switch ends before the service is
    // stopped, and the configuration has not been written either.
    EXPECT_EQ(manager.calls, std::vector<std::string>{"connect"});

    const CommandResult status = run({"status"});
    EXPECT_EQ(status.out, "httpd.conf: " + conf + "\nDocumentRoot: Www (" + shownPath("/srv/www") +
                              ")\nService wampapache: running\n" + "httpd.conf of the service wampapache: " + other +
                              " (not the stored one)\n");

    // A restart changes no file, so it does not matter to it which httpd.conf the service reads.
    // Its last call is the question for the state, as after a normal start.
    EXPECT_EQ(run({"restart"}).status, EXIT_DONE);
    EXPECT_EQ(manager.calls.back(), "state wampapache");

    // Once stored, it is switched.
    EXPECT_EQ(run({"location", other}).status, EXIT_DONE);
    EXPECT_EQ(run({"switch", "shop"}).status, EXIT_DONE);
    EXPECT_NE(readFile(other).find("DocumentRoot \"/srv/shop\""), std::string::npos);
    // The first configuration is no longer the stored one, so the switch that now succeeds must
    // leave it exactly as it was.
    EXPECT_EQ(readFile(conf), before);
}

// Of both services, the one whose server reads the stored httpd.conf is
// restarted, although the other one runs; the status says why.
TEST_F(InProcessCommandLineTest, TheServiceRunningTheStoredConfIsRestarted) {
    // Clearing the list makes both service names known to the manager. The states are then set
    // against the expected choice: wampapache runs and wampapache64 is stopped, so a choice by
    // state would pick the wrong one.
    manager.unknown.clear();
    manager.statesBefore = {{"wampapache", os::ServiceState::Running}, {"wampapache64", os::ServiceState::Stopped}};
    manager.configs["wampapache"] = serverReading((temp.path / "elsewhere" / "httpd.conf").string());
    manager.configs["wampapache64"] = serverReading(conf);

    const CommandResult status = run({"status"});
    EXPECT_TRUE(
        status.out.ends_with("Service wampapache64: stopped (chosen over wampapache: it runs the stored "
                             "httpd.conf)\nhttpd.conf of the service wampapache64: " +
                             conf + "\n"))
        << status.out;

    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.status, EXIT_DONE) << switched.err;
    // There is one connect more than with a single service. Every call that changes something
    // names wampapache64; the running wampapache is not stopped.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "connect", "stop wampapache64",
                                                       "start wampapache64", "state wampapache64"}));
}

// A disabled service keeps running as it is; the files are switched.
TEST_F(InProcessCommandLineTest, ADisabledServiceIsNotStopped) {
    // The second argument marks the service as disabled. Windows does not start a disabled
    // service, so stopping it would leave the site down until somebody enabled it again.
    manager.configs["wampapache"] = serverReading(conf, true);
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.out,
              "HTTPD Modified! Project switched.\nSwitched: Www -> Shop\nRestarting WAMP Service, please wait...\n");
    EXPECT_EQ(switched.err,
              "The service wampapache is disabled, so it was left as it is: the new configuration applies once it is "
              "enabled and started.\n");
    // The switch itself was made, so this status tells a script that the files have changed while
    // the running server still has the old configuration.
    EXPECT_EQ(switched.status, EXIT_NOT_RESTARTED);
    EXPECT_NE(readFile(conf).find("DocumentRoot \"/srv/shop\""), std::string::npos);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect"}));
}

// A server program that is there but cannot be run stops the switch before
// anything is replaced.
TEST_F(InProcessCommandLineTest, AServerProgramThatCannotRunStopsTheSwitch) {
    // The error carries the program's path and a reason in words, with 0 for the system's error
    // number. The message is put together from the path and that reason.
    server.answer = [](const FakeServerProgram::Run&) {
        ServerReply reply;
        reply.cannotRun = os::FileError("/srv/bin/httpd", 0, "It is not a program");
        return reply;
    };
    const std::string before = readFile(conf);
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.out, "");
    EXPECT_EQ(switched.err,
              "The web server's program could not be run to check the new configuration, so it was not applied:\n"
              "  " +
                  shownPath("/srv/bin/httpd") + ": It is not a program\n");
    EXPECT_EQ(switched.status, EXIT_REFUSED);
    EXPECT_EQ(readFile(conf), before);
    // The new configuration had to be written to the temporary file for the check, so giving up
    // must remove it again.
    EXPECT_FALSE(fs::exists(data.configTemporary()));
    // The service is looked up before the server's program is tried, hence the one connect. No
    // stop follows, so the site keeps running on the old configuration.
    EXPECT_EQ(manager.calls, std::vector<std::string>{"connect"});
}

// After a start that failed, the error log's lines written meanwhile.
TEST_F(InProcessCommandLineTest, AFailedStartShowsWhatTheErrorLogGot) {
    const fs::path log = temp.path / "logs" / "error.log";
    fs::create_directories(log.parent_path());
    // This line is in the log before the switch begins and must not be shown: an old message would
    // point to the wrong cause.
    writeFile(log, "[old] AH00489: Apache/2.4.62 configured -- resuming normal operations\n");
    manager.stateAnswers = {os::ServiceState::Stopped};
    // Runs at the moment of the start and writes the file with its old text first, so the log
    // grows as a real one does. What was added after the restart began can then be told from what
    // was there.
    manager.onStart = [&log] {
        writeFile(log, readFile(log) + "[new] AH00072: make_sock: could not bind to address 127.0.0.1:80\n" +
                           "[new] AH00451: no listening sockets available, shutting down\n");
    };
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.err,
              "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n"
              "The web server's error log " +
                  log.string() +
                  " says since the restart began:\n"
                  "[new] AH00072: make_sock: could not bind to address 127.0.0.1:80\n"
                  "[new] AH00451: no listening sockets available, shutting down\n");
    EXPECT_EQ(switched.status, EXIT_NOT_RESTARTED);
}
// The first line of an error that ends a command. Details, where there are any, follow on lines
// indented by two.
std::string fatal(std::string_view message) { return "Fatal Error: " + std::string(message) + "\n"; }

// The usage line, with every command of the table.
std::string usageLine() {
    // Each usage is followed by the separator, the last one too, because --help comes after it:
    // two usages A and B give "[A | B | --help | --version]".
    std::string commands;
    for (const std::string& usage : commandUsages()) {
        commands += usage + " | ";
    }
    return "usage: docroot-switch [--data DIR] [" + commands + "--help | --version]\n";
}

std::string usageError(const std::string& line) { return line + "\n" + usageLine(); }

// ASCII `text` as UTF-16: little-endian, or big-endian; with its byte order
// mark or without one.
std::string utf16(std::string_view text, bool bigEndian, bool marked) {
    // Each ASCII character becomes two bytes, one of them zero: 'A' is 41 00 in little-endian and
    // 00 41 in big-endian. The braces build the string from a list of characters, which keeps the
    // zero byte; a C string would end at it.
    std::string wide = marked ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : text) {
        wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return wide;
}

// A data file in UTF-16, as Notepad saves it: every command that would read
// or rewrite it ends with its error and says why; nothing changes.
TEST_F(InProcessCommandLineTest, DataFilesInUtf16EndEveryCommandThatTouchesThemAndStayAsTheyAre) {
    // The folder exists, so `add` gets past the check of its path and fails on the project file,
    // which is what is being tested.
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    const std::string other = (temp.path / "conf" / "other-httpd.conf").string();
    writeFile(other, readFile(conf));
    // The error depends on the command as well as on the file. `add` has its own message, and
    // `location` fails with one message when it reads the stored path and with another when it is
    // given a new one. Twelve cases in four encodings make 48 runs.
    const struct {
        std::string file;
        std::vector<std::string> args;
        std::string_view error;
    } cases[] = {
        {data.projectFile(), {"list"}, messages::ERROR_LOAD_PROJECTS},
        {data.projectFile(), {"status"}, messages::ERROR_LOAD_PROJECTS},
        {data.projectFile(), {"current"}, messages::ERROR_LOAD_PROJECTS},
        {data.projectFile(), {"switch", "Shop"}, messages::ERROR_LOAD_PROJECTS},
        {data.projectFile(), {"add", "Blog", blog}, messages::ERROR_ADD_PROJECT},
        {data.projectFile(), {"delete", "Shop"}, messages::ERROR_LOAD_PROJECTS},
        {data.locationFile(), {"list"}, messages::ERROR_LOCATION_FILE},
        {data.locationFile(), {"status"}, messages::ERROR_LOCATION_FILE},
        {data.locationFile(), {"current"}, messages::ERROR_LOCATION_FILE},
        {data.locationFile(), {"switch", "Shop"}, messages::ERROR_LOCATION_FILE},
        {data.locationFile(), {"location"}, messages::ERROR_LOCATION_FILE},
        {data.locationFile(), {"location", other}, messages::ERROR_NO_LOCATION_FILE},
    };
    for (const auto& c : cases) {
        // The original text is kept and written back after the four encodings. Without that, the
        // later cases would start from a file that is already UTF-16 and fail for the wrong
        // reason.
        const std::string text = readFile(c.file);
        for (const bool bigEndian : {false, true}) {
            for (const bool marked : {true, false}) {
                SCOPED_TRACE(c.file + " " + c.args.front() + (bigEndian ? " big-endian" : " little-endian") +
                             (marked ? " with its mark" : " without a mark"));
                writeFile(c.file, utf16(text, bigEndian, marked));
                // Taken after the UTF-16 text is written, so the comparison shows that the command
                // did not convert or rewrite the file while refusing it.
                const std::string before = files();
                const CommandResult result = run(c.args);
                EXPECT_EQ(result.out, "");
                // The message shows the path with the platform's own separators, so the expected
                // one is converted too. On Windows this turns slashes into backslashes; elsewhere
                // it changes nothing.
                EXPECT_EQ(result.err, fatal(c.error) + "  " + fs::path(c.file).make_preferred().string() + ": " +
                                          UTF16_REASON + "\n");
                EXPECT_EQ(result.status, EXIT_FATAL);
                EXPECT_EQ(files(), before);
            }
        }
        writeFile(c.file, text);
    }
}

// A NAME or PATH that says nothing is refused before anything is read: an
// empty NAME would begin every project's name.
TEST_F(InProcessCommandLineTest, EmptyOrBlankOperandsAreUsageErrorsThatNameThem) {
    // A real folder is given wherever the name is at fault, so the path cannot be the reason for
    // the refusal.
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    // Blank is judged after trimming and unquoting: a path of blanks around "" has characters in
    // it but names nothing. The error names the operand as the usage line does, NAME, PATH or DIR,
    // and the command or option it belongs to.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"switch", ""}, "empty or blank NAME for \"switch\""},
        {{"switch", " \t "}, "empty or blank NAME for \"switch\""},
        {{"delete", ""}, "empty or blank NAME for \"delete\""},
        {{"delete", "  "}, "empty or blank NAME for \"delete\""},
        {{"add", "", blog}, "empty or blank NAME for \"add\""},
        {{"add", "\t", blog}, "empty or blank NAME for \"add\""},
        {{"add", "Blog", ""}, "empty or blank PATH for \"add\""},
        {{"add", "Blog", " \"\" "}, "empty or blank PATH for \"add\""},
        {{"location", " "}, "empty or blank PATH for \"location\""},
        // What takeDataOption leaves of --data.
        {{"list", "--data"}, "missing argument after \"--data\""},
        {{"--data", "\"\"", "list"}, "empty or blank DIR for \"--data\""},
        {{"list", "--data", "x"}, "unexpected argument \"--data\""},
    };
    const std::string before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CommandResult result = run(c.args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, usageError(c.err));
        EXPECT_EQ(result.status, EXIT_USAGE);
        EXPECT_EQ(files(), before);
    }
}

// What the menus let a person correct by looking at the list, the command
// line refuses, each with its own message.
TEST_F(InProcessCommandLineTest, AddRefusesWhatWouldSpoilTheListOrTheConfiguration) {
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    const std::string file = (temp.path / "conf" / "httpd.conf").string();
    const std::string gone = (temp.path / "gone").string();
#ifdef _WIN32
    // Windows gives a reason when the path leads to a file, and the expected error then has a
    // second line with the system's own text. Elsewhere the string stays empty and the first line
    // stands alone.
    const std::string notAFolder = "  " + file + ": " + os::describeError(267) + "\n";  // ERROR_DIRECTORY
#else
    const std::string notAFolder;
#endif
    // Each case spoils one thing and leaves the rest valid, so the message can come from one check
    // alone. The bytes C2 85 are U+0085 in UTF-8: 2 times 64 plus 5 is 133, hex 85. Quotes that
    // enclose the whole path are taken off, but a single one at the end or one in the middle
    // remains and is refused, and the hint is added for the one at the end.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a tab in the name",
         {"add", "My\tBlog", blog},
         "A project's name cannot hold a tab or another control character: U+0009\n"},
        {"a C1 control in the name",
         {"add", "Blog\xC2\x85", blog},
         "A project's name cannot hold a tab or another control character: U+0085\n"},
        {"a quote in the path, as cmd.exe passes \"C:\\blog\\\"",
         {"add", "Blog", blog + "\""},
         "A project's path cannot hold '\"':\n  " + blog + "\"\n" + std::string(messages::PATH_QUOTE_HINT) + "\n"},
        {"a quote inside the path",
         {"add", "Blog", "\"" + blog + "\"x"},
         "A project's path cannot hold '\"':\n  \"" + blog + "\"x\n"},
        {"a folder that does not exist", {"add", "Blog", gone}, "There is no folder at: " + gone + "\n"},
        {"a file, not a folder", {"add", "Blog", file}, "There is no folder at: " + file + "\n" + notAFolder},
        {"a name in use", {"add", "Shop", blog}, "A project of that name exists already: Shop (/srv/shop)\n"},
        {"a name in use in other letters",
         {"add", "SHOP", blog},
         "A project of that name exists already: Shop (/srv/shop)\n"},
#ifdef _WIN32
        {"a character Windows names cannot hold",
         {"add", "Blog", blog + "\\a<b"},
         "A project's path cannot hold '<':\n  " + blog + "\\a<b\n"},
#endif
    };
    const std::string before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult result = run(c.args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        // These are well-formed commands with values that cannot be accepted, so they end with
        // EXIT_FATAL, while a blank operand is a usage error.
        EXPECT_EQ(result.status, EXIT_FATAL);
        EXPECT_EQ(files(), before);
    }
}

// Names in any letter case, as people mean it, on both platforms alike.
TEST_F(InProcessCommandLineTest, UnicodeNamesMatchInAnyLetterCase) {
    const char* const names[] = {"Тест", "Café", "Λόγος", "Straße", "İzmir", "Istanbul"};
    std::vector<std::string> lines;
    for (const char* name : names) {
        lines.push_back(std::string("{PROJECT_NAME}") + name);
        // Each folder is named after its project, so the path found in the configuration tells
        // which project a typed name was matched to.
        lines.push_back(std::string("{PROJECT_SRC}/srv/") + name);
    }
    std::string projects;
    for (const auto& line : lines) {
        projects += line + std::string(LINE_END);
    }
    writeFile(data.projectFile(), projects);
    const std::string original = readFile(conf);
    // The names are compared by Unicode case folding, not by changing single letters: ß folds to
    // ss, so STRASSE finds Straße although the lengths differ. Accents still count, however they
    // are encoded: e with a combining accent equals é, but a plain ο does not equal ό.
    const struct {
        const char* typed;
        const char* name;  // the project switched to; nullptr: none
    } cases[] = {
        // clang-format off
        {"тест", "Тест"},
        {"ТЕ", "Тест"},             // a beginning
        {"CAFÉ", "Café"},
        {"cafe\xCC\x81", "Café"},   // é decomposed
        {"ΛΌΓΟΣ", "Λόγος"},         // capital sigma for the final one
        {"λογοσ", nullptr},         // without the accent
        {"STRASSE", "Straße"},
        {"İZMIR", "İzmir"},
        {"izmir", nullptr},         // Turkish: i is not İ
        {"ıstanbul", nullptr},      // nor ı I
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A switch that succeeds leaves its own folder in the file, so the original is put back
        // each time. A name that matches nothing can then be checked against the same text.
        writeFile(conf, original);
        const CommandResult result = run({"switch", c.typed});
        if (c.name == nullptr) {
            EXPECT_EQ(result.status, EXIT_USAGE);
            EXPECT_EQ(readFile(conf), original);
        } else {
            EXPECT_EQ(result.status, EXIT_DONE) << result.err;
            const std::string folder = std::string("/srv/") + c.name;
            // The folder is the stored one in its stored spelling; nothing of what was typed
            // reaches the configuration.
            EXPECT_EQ(readFile(conf),
                      fileLines({"DocumentRoot \"" + folder + "\"", "<Directory \"" + folder + "\">", "</Directory>"}));
        }
    }
}

// A deletion takes the whole name, exactly or in any letter case: a
// beginning, one letter short of another project's name, deletes nothing.
TEST_F(InProcessCommandLineTest, DeleteTakesTheWholeNameOnly) {
    // Straße and STRASSE fold to the same letters, so a name typed in other letters fits both of
    // them. The tool has to tell the two apart by their exact spelling or refuse.
    const std::string projects = fileLines({"{PROJECT_NAME}Straße", "{PROJECT_SRC}/srv/a", "{PROJECT_NAME}STRASSE",
                                            "{PROJECT_SRC}/srv/b", "{PROJECT_NAME}Тест", "{PROJECT_SRC}/srv/c"});
    // An exact match comes before the comparison by folded letters, so STRASSE deletes the second
    // project alone. "strasse" equals neither exactly and fits both, so the two are listed and
    // nothing is deleted. "Те" begins one name, which would do for a switch but not here.
    const struct {
        const char* typed;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"STRASSE", "Project deleted: STRASSE (/srv/b)\n", "", EXIT_DONE},  // exactly that one
        {"тест", "Project deleted: Тест (/srv/c)\n", "", EXIT_DONE},
        {"strasse", "", "More than one project is named: strasse\n  Straße\t/srv/a\n  STRASSE\t/srv/b\n", EXIT_USAGE},
        {"Те", "", "No project is named: Те\nThe projects:\n  Straße\t/srv/a\n  STRASSE\t/srv/b\n  Тест\t/srv/c\n",
         EXIT_USAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Written anew for every case, since the first two delete a project and the later errors
        // list all three.
        writeFile(data.projectFile(), projects);
        const CommandResult result = run({"delete", c.typed});
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        if (c.status != EXIT_DONE) {
            EXPECT_EQ(readFile(data.projectFile()), projects);
        }
    }
}

// Where no data folder was found, every command that needs it says where
// the tool looked; help and version need none.
TEST_F(InProcessCommandLineTest, WithoutADataFolderCommandsSayWhereTheToolLooked) {
    const DataFolder missing = DataFolder::notFound({"/home/me/data", "/opt/tool/data"});
    // One text serves every command, `restart` and `location` included: the missing folder is
    // reported in the same way whatever the command wanted from it.
    const std::string err = fatal(messages::ERROR_LOAD_PROJECTS) +
                            "  No data folder: neither projects.cfg nor httpd.cfg is in /home/me/data or "
                            "/opt/tool/data\n" +
                            std::string(messages::DATA_FOLDER_PLACES) + "\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list"}, {"status"}, {"switch", "Shop"}, {"restart"}, {"add", "A", "/"}, {"location"}}) {
        SCOPED_TRACE(args.front());
        const CommandResult result = runIn(missing, args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.status, EXIT_FATAL);
    }
    // Even `restart` must give up before it looks for a service, as the service manager received
    // no call from any of the six commands.
    EXPECT_TRUE(manager.calls.empty());
    EXPECT_EQ(runIn(missing, {"--version"}).status, EXIT_DONE);
}

// Every command of the table tells its own usage line and its entry of
// --help when a help switch stands anywhere among its options, whatever else
// they hold; no data folder is needed and nothing runs.
TEST_F(InProcessCommandLineTest, EveryCommandTellsItsOwnHelp) {
    // The commands run without a data folder, so an answer of EXIT_DONE shows that the help is
    // given before the folder is looked at. The general help is taken once, to compare each
    // command's entry with it.
    const DataFolder missing = DataFolder::notFound({"/home/me/data"});
    const std::string general = run({"--help"}).out;
    ASSERT_EQ(general.rfind(usageLine(), 0), 0u);
#ifdef _WIN32
    const std::vector<std::string> helpSwitches{"--help", "-h", "/?"};
#else
    const std::vector<std::string> helpSwitches{"--help", "-h"};
#endif
    const std::string before = files();
    for (const std::string& usage : commandUsages()) {
        // The name is the usage up to its first blank. For a usage without one, find returns npos
        // and substr takes the whole text, so a command without operands works too.
        const std::string name = usage.substr(0, usage.find(' '));
        const std::string heading = "usage: docroot-switch [--data DIR] " + usage + "\n\n  " + name;
        for (const std::string& help : helpSwitches) {
            // The second form puts the help switch behind an operand and an unknown option and in
            // front of more operands. Each of these could be an error by itself, so it shows that
            // help wins over them.
            for (const auto& args : {std::vector<std::string>{name, help},
                                     std::vector<std::string>{name, "one", "--bogus", help, "two", "three"}}) {
                SCOPED_TRACE(args.size() == 2 ? name + " " + help : name + " with other arguments, " + help);
                const CommandResult result = runIn(missing, args);
                EXPECT_EQ(result.err, "");
                EXPECT_EQ(result.status, EXIT_DONE);
                ASSERT_EQ(result.out.rfind(heading, 0), 0u) << result.out;
                // The command's entry is the one --help shows; its options' follow.
                const std::size_t entry = heading.size() - name.size() - 2;
                // `entry` is where the two blanks before the name begin: for "list" that is 6
                // characters before the end of the heading. The entry runs to the first line that
                // starts with two blanks and a hyphen, or to the end when there is none. The added
                // 1 keeps the line break, so the text compared with --help ends on a whole line.
                const std::size_t options = result.out.find("\n  -", entry);
                const std::string own =
                    result.out.substr(entry, options == std::string::npos ? options : options + 1 - entry);
                EXPECT_NE(general.find(own), std::string::npos) << own;
            }
        }
    }
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(manager.calls.empty());

    // After "--" it is an operand like any other.
    const CommandResult operand = run({"switch", "--", "--help"});
    EXPECT_EQ(operand.err,
              "No project's name is or begins with: --help\nThe projects:\n  Shop\t/srv/shop\n  Www\t/srv/www\n");
    EXPECT_EQ(operand.status, EXIT_USAGE);
}

}  // namespace
}  // namespace docroot::testing
