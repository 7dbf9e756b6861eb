// The command line in this process: its data folder in a temporary folder
// (the working folder stays as it is), a stand-in service manager and a
// stand-in server program.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/messages.h"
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
    }

    CommandResult run(const std::vector<std::string>& args) { return runIn(data, args); }

    CommandResult runIn(const DataFolder& folder, const std::vector<std::string>& args) {
        CapturedConsole out("");
        CapturedConsole err("");
        const Context context{folder, manager, server, clock.retryClock()};
        CommandResult result;
        result.status = runCommandLine(args, out.console.output, err.console.output, context);
        result.out = out.output();
        result.err = err.output();
        return result;
    }

    // Every file the tool keeps or changes, and whether a temporary one is
    // left: to show that a command changed nothing.
    std::string files() const {
        std::string all = readFile(conf) + "|" + readFile(data.locationFile()) + "|" + readFile(data.projectFile());
        for (const auto& temporary : {data.projectTemporary(), data.locationTemporary(), data.configTemporary()}) {
            all += fs::exists(temporary) ? "|" + temporary : "";
        }
        return all;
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
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"connect", "stop wampapache", "start wampapache", "state wampapache"}));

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
         "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n",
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
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    EXPECT_EQ(run({"add", " Blog ", "\"" + blog + "\""}).out, "Project Added!\n");
    EXPECT_EQ(run({"delete", "shop"}).out, "Project deleted: Shop (/srv/shop)\n");
    EXPECT_EQ(readFile(data.projectFile()),
              fileLines({"{PROJECT_NAME}Www", "{PROJECT_SRC}/srv/www", "{PROJECT_NAME}Blog", "{PROJECT_SRC}" + blog}));

    const CommandResult unknown = run({"delete", "nothing"});
    EXPECT_EQ(unknown.err, "No project is named: nothing\nThe projects:\n  Www\t/srv/www\n  Blog\t" + blog + "\n");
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
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"connect", "stop wampapache", "start wampapache",
                                                       "state wampapache"}));
    EXPECT_EQ(readFile(conf), fileLines({"DocumentRoot \"/srv/elsewhere\"", "<Directory \"/srv/elsewhere\">"}));

    manager.stateAnswers = {os::ServiceState::Stopped};
    EXPECT_EQ(run({"restart"}).status, EXIT_NOT_RESTARTED);
}

std::string fatal(std::string_view message) { return "Fatal Error: " + std::string(message) + "\n"; }

std::string usageError(const std::string& line) { return line + "\n" + std::string(messages::USAGE); }

// ASCII `text` as UTF-16: little-endian, or big-endian; with its byte order
// mark or without one.
std::string utf16(std::string_view text, bool bigEndian, bool marked) {
    std::string wide = marked ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : text) {
        wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return wide;
}

// A data file in UTF-16, as Notepad saves it: every command that would read
// or rewrite it ends with its error and says why; nothing changes.
TEST_F(InProcessCommandLineTest, DataFilesInUtf16EndEveryCommandThatTouchesThemAndStayAsTheyAre) {
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    const std::string other = (temp.path / "conf" / "other-httpd.conf").string();
    writeFile(other, readFile(conf));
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
        const std::string text = readFile(c.file);
        for (const bool bigEndian : {false, true}) {
            for (const bool marked : {true, false}) {
                SCOPED_TRACE(c.file + " " + c.args.front() + (bigEndian ? " big-endian" : " little-endian") +
                             (marked ? " with its mark" : " without a mark"));
                writeFile(c.file, utf16(text, bigEndian, marked));
                const std::string before = files();
                const CommandResult result = run(c.args);
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(result.err, fatal(c.error) + "  " + c.file + ": " + UTF16_REASON + "\n");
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
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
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
    const std::string notAFolder = "  " + file + ": " + os::describeError(267) + "\n";  // ERROR_DIRECTORY
#else
    const std::string notAFolder;
#endif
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
        lines.push_back(std::string("{PROJECT_SRC}/srv/") + name);
    }
    std::string projects;
    for (const auto& line : lines) {
        projects += line + std::string(LINE_END);
    }
    writeFile(data.projectFile(), projects);
    const std::string original = readFile(conf);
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
        writeFile(conf, original);
        const CommandResult result = run({"switch", c.typed});
        if (c.name == nullptr) {
            EXPECT_EQ(result.status, EXIT_USAGE);
            EXPECT_EQ(readFile(conf), original);
        } else {
            EXPECT_EQ(result.status, EXIT_DONE) << result.err;
            const std::string folder = std::string("/srv/") + c.name;
            EXPECT_EQ(readFile(conf),
                      fileLines({"DocumentRoot \"" + folder + "\"", "<Directory \"" + folder + "\">", "</Directory>"}));
        }
    }
}

// A deletion takes the whole name, exactly or in any letter case: a
// beginning, one letter short of another project's name, deletes nothing.
TEST_F(InProcessCommandLineTest, DeleteTakesTheWholeNameOnly) {
    const std::string projects = fileLines({"{PROJECT_NAME}Straße", "{PROJECT_SRC}/srv/a", "{PROJECT_NAME}STRASSE",
                                            "{PROJECT_SRC}/srv/b", "{PROJECT_NAME}Тест", "{PROJECT_SRC}/srv/c"});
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
    EXPECT_TRUE(manager.calls.empty());
    EXPECT_EQ(runIn(missing, {"--version"}).status, EXIT_DONE);
}

}  // namespace
}  // namespace docroot::testing
