// The command line in this process: its data folder in a temporary folder
// (the working folder stays as it is), a stand-in service manager and a
// stand-in server program.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/report.h"
#include "support/fake_server_program.h"
#include "support/fake_service_manager.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

class InProcessCommandLineTest : public ::testing::Test {
protected:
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

    CommandResult run(const std::vector<std::string>& args) {
        CapturedConsole out("");
        CapturedConsole err("");
        const Context context{data, manager, server, clock.retryClock()};
        CommandResult result;
        result.status = runCommandLine(args, out.console.output, err.console.output, context);
        result.out = out.output();
        result.err = err.output();
        return result;
    }

    ScopedTempDir temp;
    DataFolder data{(temp.path / "data").string()};
    std::string conf;
    FakeServiceManager manager;
    FakeServerProgram server;
    FakeClock clock;
};

TEST_F(InProcessCommandLineTest, SwitchListAndStatusWorkOnTheGivenDataFolder) {
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.out,
              "HTTPD Modified! Project switched.\nRestarting WAMP Service, please wait...\n"
              "Service started successfully!\n");
    EXPECT_EQ(switched.err, "");
    EXPECT_EQ(switched.status, EXIT_DONE);
    EXPECT_EQ(readFile(conf), fileLines({"DocumentRoot \"/srv/shop\"", "<Directory \"/srv/shop\">", "</Directory>"}));
    // The service is looked up, then restarted.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "stop wampapache", "start wampapache",
                                                       "state wampapache"}));

    const CommandResult listed = run({"list"});
    EXPECT_EQ(listed.out, "* Shop\t/srv/shop\n  Www\t/srv/www\n");
    EXPECT_EQ(listed.status, EXIT_DONE);

    manager.stateAnswers = {os::ServiceState::Stopped};
    const CommandResult status = run({"status"});
    EXPECT_EQ(status.out, "httpd.conf: " + conf + "\nDocumentRoot: Shop (/srv/shop)\nService wampapache: stopped\n");
    EXPECT_EQ(status.status, EXIT_DONE);
}

TEST_F(InProcessCommandLineTest, TheRestartsOutcomeGivesTheExitStatus) {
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
         "The web server's error log " + (temp.path / "logs" / "error.log").string() + " is not there.\n",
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
        if (!c.states.empty()) {
            manager.stateAnswers = c.states;
        }
        const CommandResult result = run({"switch", "Www"});
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(InProcessCommandLineTest, AddDeleteAndLocationChangeOnlyTheGivenDataFolder) {
    EXPECT_EQ(run({"add", " Blog ", "\"/srv/blog\""}).out, "Project Added!\n");
    EXPECT_EQ(run({"delete", "shop"}).out, "Project deleted!\n");
    EXPECT_EQ(readFile(data.projectFile()), fileLines({"{PROJECT_NAME}Www", "{PROJECT_SRC}/srv/www",
                                                       "{PROJECT_NAME}Blog", "{PROJECT_SRC}/srv/blog"}));

    const CommandResult unknown = run({"delete", "nothing"});
    EXPECT_EQ(unknown.err,
              "No project's name is or begins with: nothing\nThe projects:\n  Www\t/srv/www\n  Blog\t/srv/blog\n");
    EXPECT_EQ(unknown.status, EXIT_USAGE);

    const std::string other = (temp.path / "conf" / "other-httpd.conf").string();
    writeFile(other, fileLines({"DocumentRoot \"/srv/www\"", "<Directory \"/srv/www\">"}));
    EXPECT_EQ(run({"location", other}).out, "HTTPD File Location Changed!\n");
    EXPECT_EQ(run({"location"}).out, other + "\n");
    EXPECT_EQ(readFile(data.locationFile()), other + std::string(LINE_END));
}

TEST_F(InProcessCommandLineTest, CurrentNamesTheLiveProjectAndRestartRestartsAsASwitchDoes) {
    const CommandResult www = run({"current"});
    EXPECT_EQ(www.out, "Www\n");
    EXPECT_EQ(www.status, EXIT_DONE);

    writeFile(conf, fileLines({"DocumentRoot \"/srv/elsewhere\"", "<Directory \"/srv/elsewhere\">"}));
    const CommandResult none = run({"current"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "The DocumentRoot is no project's folder: /srv/elsewhere\n");
    EXPECT_EQ(none.status, EXIT_FATAL);

    const CommandResult restarted = run({"restart"});
    EXPECT_EQ(restarted.out, "Restarting WAMP Service, please wait...\nService started successfully!\n");
    EXPECT_EQ(restarted.status, EXIT_DONE);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "stop wampapache", "start wampapache",
                                                       "state wampapache"}));
    EXPECT_EQ(readFile(conf), fileLines({"DocumentRoot \"/srv/elsewhere\"", "<Directory \"/srv/elsewhere\">"}));

    manager.stateAnswers = {os::ServiceState::Stopped};
    EXPECT_EQ(run({"restart"}).status, EXIT_NOT_RESTARTED);
}

// Everything up to the server's check and nothing after: the diff, the
// verdict, no file replaced, nothing restarted, no temporary file left.
TEST_F(InProcessCommandLineTest, ADryRunShowsTheChangeAndTheVerdictAndChangesNothing) {
    const std::string before = readFile(conf);
    const std::string diff = "--- " + conf + "\n+++ " + conf +
                             "\n@@ -1,3 +1,3 @@\n-DocumentRoot \"/srv/www\"\n-<Directory \"/srv/www\">\n"
                             "+DocumentRoot \"/srv/shop\"\n+<Directory \"/srv/shop\">\n </Directory>\n";
    server.answer = [](const FakeServerProgram::Run&) { return ServerReply{true, false, {}}; };
    for (const char* flag : {"--dry-run", "-n"}) {
        const CommandResult result = run({"switch", flag, "shop"});
        EXPECT_EQ(result.out, diff + "The web server accepts the new configuration. Nothing was changed: this was a dry run.\n");
        EXPECT_EQ(result.status, EXIT_DONE);
    }
    server.answer = [](const FakeServerProgram::Run&) {
        return ServerReply{true, true, {"AH00526: Syntax error on line 1 of x:"}};
    };
    const CommandResult refused = run({"switch", "shop", "-n"});
    EXPECT_EQ(refused.out, diff);
    EXPECT_EQ(refused.err, "The web server rejected the new configuration, so it was not applied:\n"
                           "AH00526: Syntax error on line 1 of x:\n");
    EXPECT_EQ(refused.status, EXIT_REFUSED);

    EXPECT_EQ(readFile(conf), before);
    for (const auto& call : manager.calls) {
        EXPECT_TRUE(call == "connect" || call.starts_with("state ")) << call;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "data"), fs::directory_iterator()), 2);
}

// Names and paths with quotes, backslashes, tabs and other letters come
// back as they are stored.
TEST_F(InProcessCommandLineTest, TheJsonDocumentsHoldTheStatusAsItIs) {
    writeFile(data.projectFile(),
              fileLines({"{PROJECT_NAME}Sh\"op\\ \tТест", "{PROJECT_SRC}/srv/www", "{PROJECT_NAME}Café", "{PROJECT_SRC}/srv/café"}));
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
    const auto document = nlohmann::json::parse(status.out);
    EXPECT_EQ(document["httpdConf"], conf);
    EXPECT_EQ(document["usable"], true);
    EXPECT_EQ(document["documentRoot"]["path"], "/srv/www");
    EXPECT_EQ(document["documentRoot"]["project"], "Sh\"op\\ \tТест");
    EXPECT_EQ(document["service"]["name"], "wampapache");
    EXPECT_EQ(document["service"]["state"], "stopped");
}

// The running server started before httpd.conf last changed: a restart is
// pending; started after it, none is.
TEST_F(InProcessCommandLineTest, StatusTellsAPendingRestart) {
    const auto changed = *os::modifiedAt(conf);
    manager.runningSinces["wampapache"] = changed - std::chrono::minutes(1);
    const std::string pending = "Restart pending: the configuration changed after the server started.\n";
    EXPECT_TRUE(run({"status"}).out.ends_with("Service wampapache: running\n" + pending));
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], true);

    manager.runningSinces["wampapache"] = changed + std::chrono::minutes(1);
    EXPECT_TRUE(run({"status"}).out.ends_with("Service wampapache: running\n"));
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], false);

    manager.runningSinces.clear();
    EXPECT_EQ(nlohmann::json::parse(run({"status", "--json"}).out)["restartPending"], nullptr);
}

// A switch, its undo (which puts back every byte), and the history of both;
// an undo after the file was edited by hand names it and changes nothing.
TEST_F(InProcessCommandLineTest, HistoryAndUndo) {
    const std::string before = readFile(conf);
    EXPECT_EQ(run({"history"}).out, "No switch has been made yet.\n");
    EXPECT_EQ(run({"undo"}).err, "There is no switch to undo.\n");
    ASSERT_EQ(run({"switch", "shop"}).status, EXIT_DONE);
    const std::string switched = readFile(conf);

    const CommandResult undone = run({"undo"});
    EXPECT_EQ(undone.out,
              "HTTPD Modified! Project switched.\nRestarting WAMP Service, please wait...\n"
              "Service started successfully!\n");
    EXPECT_EQ(undone.status, EXIT_DONE);
    EXPECT_EQ(readFile(conf), before);

    const auto history = nlohmann::json::parse(run({"history", "--json"}).out)["history"];
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["kind"], "undo");
    EXPECT_EQ(history[0]["from"], "Shop");
    EXPECT_EQ(history[0]["to"], "Www");
    EXPECT_EQ(history[1]["kind"], "switch");
    EXPECT_EQ(history[1]["from"], "Www");
    EXPECT_EQ(history[1]["to"], "Shop");
    EXPECT_EQ(history[1]["files"], nlohmann::json::array({conf}));
    const std::string text = run({"history"}).out;
    EXPECT_NE(text.find(" UTC  undo    Shop -> Www\n    " + conf + "\n"), std::string::npos) << text;

    // The undo of the undo is the switch again.
    writeFile(conf, before + "# edited by hand\n");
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
    EXPECT_EQ(manager.calls, std::vector<std::string>{"connect"});

    const CommandResult status = run({"status"});
    EXPECT_EQ(status.out, "httpd.conf: " + conf + "\nDocumentRoot: Www (/srv/www)\nService wampapache: running\n" +
                              "httpd.conf of the service wampapache: " + other + " (not the stored one)\n");

    EXPECT_EQ(run({"restart"}).status, EXIT_DONE);
    EXPECT_EQ(manager.calls.back(), "state wampapache");

    // Once stored, it is switched.
    EXPECT_EQ(run({"location", other}).status, EXIT_DONE);
    EXPECT_EQ(run({"switch", "shop"}).status, EXIT_DONE);
    EXPECT_NE(readFile(other).find("DocumentRoot \"/srv/shop\""), std::string::npos);
    EXPECT_EQ(readFile(conf), before);
}

// Of both services, the one whose server reads the stored httpd.conf is
// restarted, although the other one runs; the status says why.
TEST_F(InProcessCommandLineTest, TheServiceRunningTheStoredConfIsRestarted) {
    manager.unknown.clear();
    manager.statesBefore = {{"wampapache", os::ServiceState::Running}, {"wampapache64", os::ServiceState::Stopped}};
    manager.configs["wampapache"] = serverReading((temp.path / "elsewhere" / "httpd.conf").string());
    manager.configs["wampapache64"] = serverReading(conf);

    const CommandResult status = run({"status"});
    EXPECT_TRUE(status.out.ends_with("Service wampapache64: stopped (chosen over wampapache: it runs the stored "
                                     "httpd.conf)\nhttpd.conf of the service wampapache64: " +
                                     conf + "\n"))
        << status.out;

    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.status, EXIT_DONE) << switched.err;
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect", "connect", "stop wampapache64",
                                                       "start wampapache64", "state wampapache64"}));
}

// A disabled service keeps running as it is; the files are switched.
TEST_F(InProcessCommandLineTest, ADisabledServiceIsNotStopped) {
    manager.configs["wampapache"] = serverReading(conf, true);
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.out, "HTTPD Modified! Project switched.\nRestarting WAMP Service, please wait...\n");
    EXPECT_EQ(switched.err,
              "The service wampapache is disabled, so it was left as it is: the new configuration applies once it is "
              "enabled and started.\n");
    EXPECT_EQ(switched.status, EXIT_NOT_RESTARTED);
    EXPECT_NE(readFile(conf).find("DocumentRoot \"/srv/shop\""), std::string::npos);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "connect"}));
}

// A server program that is there but cannot be run stops the switch before
// anything is replaced.
TEST_F(InProcessCommandLineTest, AServerProgramThatCannotRunStopsTheSwitch) {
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
              "  /srv/bin/httpd: It is not a program\n");
    EXPECT_EQ(switched.status, EXIT_REFUSED);
    EXPECT_EQ(readFile(conf), before);
    EXPECT_FALSE(fs::exists(data.configTemporary()));
    EXPECT_EQ(manager.calls, std::vector<std::string>{"connect"});
}

// After a start that failed, the error log's lines written meanwhile.
TEST_F(InProcessCommandLineTest, AFailedStartShowsWhatTheErrorLogGot) {
    const fs::path log = temp.path / "logs" / "error.log";
    fs::create_directories(log.parent_path());
    writeFile(log, "[old] AH00489: Apache/2.4.62 configured -- resuming normal operations\n");
    manager.stateAnswers = {os::ServiceState::Stopped};
    manager.onStart = [&log] {
        writeFile(log, readFile(log) + "[new] AH00072: make_sock: could not bind to address 127.0.0.1:80\n" +
                           "[new] AH00451: no listening sockets available, shutting down\n");
    };
    const CommandResult switched = run({"switch", "shop"});
    EXPECT_EQ(switched.err,
              "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n"
              "The web server's error log " + log.string() + " says since the restart began:\n"
              "[new] AH00072: make_sock: could not bind to address 127.0.0.1:80\n"
              "[new] AH00451: no listening sockets available, shutting down\n");
    EXPECT_EQ(switched.status, EXIT_NOT_RESTARTED);
}

}  // namespace
}  // namespace docroot::testing
