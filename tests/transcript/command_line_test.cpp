// The command line of the built program: one command from the arguments,
// results on standard output, errors on standard error, and the exit status.
// No service manager answers here, so a switch ends in a failed restart.
#include <cstdlib>

#include "files/data_folder.h"
#include "text/paths.h"
#include "transcript/transcript.h"
#ifdef _WIN32
#include "windows/wine_paths.h"
#endif

namespace docroot::testing {
namespace {

const std::string USAGE =
    "usage: docroot-switch [--data DIR] [list [--json] | status [--json] | current"
    " | switch NAME [--dry-run] [--json] | restart [--stop-start] | history [--json] | undo [--json] | add NAME PATH"
    " | delete NAME | location [PATH] | hosts [on|off] [--dry-run] [--hosts-file] [--json] | --help | --version]\n";
const std::string HELP =
    "\n"
    "Without a command, the menus. With one, that command and nothing else:\n"
    "  list             the projects, one a line: \"* \" for the one the server points at,\n"
    "                   the name, a tab, the folder\n"
    "  status           where httpd.conf is, the project its DocumentRoot points at,\n"
    "                   and the service's state\n"
    "  current          the name of the project the server points at\n"
    "  switch NAME      point the server at a project and restart the service; NAME is\n"
    "                   the project's name or the beginning of only one project's name;\n"
    "                   with --dry-run (-n), show the change and the server's verdict only\n"
    "  restart          restart the service as a switch does, with Apache's graceful\n"
    "                   restart where it can; --stop-start: by a stop and a start\n"
    "  history          the last switches, newest first, with the files each changed\n"
    "  undo             put back the files of the last switch, check, restart\n"
    "  add NAME PATH    add a project: a new NAME, an existing folder PATH\n"
    "  delete NAME      delete the project of that name (in any letter case)\n"
    "  location [PATH]  show where httpd.conf is, or check PATH and store it\n"
    "  hosts [on|off]   every project also at its own name, LABEL.localhost: whether it\n"
    "                   is on, and each project's name, host name and URLs; on or off\n"
    "                   turns it so and restarts the service; with --dry-run (-n), show\n"
    "                   the change and the server's verdict only\n"
    "  --json           one JSON document instead of text, for list, status, switch,\n"
    "                   history, undo and hosts\n"
    "  --hosts-file     also name each host in the system's hosts file, for hosts\n"
    "  --data DIR       the data folder, anywhere among the arguments; without it,\n"
    "                   DOCROOT_SWITCH_DATA, else data/ here or beside the program\n"
    "\n"
    "Exit status: 0 done, 1 a file error (for switch also: the service runs another\n"
    "httpd.conf), 2 a usage error, 3 the web server refused the new configuration or\n"
    "could not be run (nothing applied), 4 the configuration was applied but the\n"
    "service was not restarted, 5 another instance kept its lock (nothing changed),\n"
    "128 + N ended by signal N once the change under way was complete.\n";

// A switch from the configuration's first folder, which no project has, to `project`.
std::string switchedOut(const std::string& project) {
    return "HTTPD Modified! Project switched.\nSwitched: c:/wamp/www/ -> " + project +
           "\nRestarting WAMP Service, please wait...\n";
}

const std::string SWITCH_HELP =
    "usage: docroot-switch [--data DIR] switch NAME [--dry-run] [--json]\n"
    "\n"
    "  switch NAME      point the server at a project and restart the service; NAME is\n"
    "                   the project's name or the beginning of only one project's name;\n"
    "                   with --dry-run (-n), show the change and the server's verdict only\n"
    "  --json           one JSON document instead of text\n";
const std::string LIST_HELP =
    "usage: docroot-switch [--data DIR] list [--json]\n"
    "\n"
    "  list             the projects, one a line: \"* \" for the one the server points at,\n"
    "                   the name, a tab, the folder\n"
    "  --json           one JSON document instead of text\n";

// The restart's failure, without the blank lines of the menus.
const std::string RESTART_FAILED_ERR =
    (NO_MANAGER.empty() ? "" : NO_MANAGER.substr(1)) + fatal("Unable to open service.");
const std::string SERVICE_UNKNOWN = "Service wampapache: unknown\n";

const std::string PROJECTS =
    fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop\\", "{PROJECT_NAME}Shopware",
               "{PROJECT_SRC}c:\\wamp\\www\\shopware", "{PROJECT_NAME}Blog", "{PROJECT_SRC}c:\\wamp\\www\\blog"});
// Each path as stored, its trailing separator too.
const std::string LISTED =
    "  Shop\tc:\\wamp\\www\\shop\\\n  Shopware\tc:\\wamp\\www\\shopware\n  Blog\tc:\\wamp\\www\\blog\n";

std::string confFor(const std::string& folder) {
    return lfLines({
        "ServerRoot \"c:/wamp/bin/apache/Apache2.2.11\"",
        "DocumentRoot \"" + folder + "\"",
        "<Directory />",
        "    Options FollowSymLinks",
        "</Directory>",
        "<Directory \"" + folder + "\">",
        "    Require all granted",
        "</Directory>",
    });
}

class CommandLineTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), PROJECTS);
    }

    CommandResult cli(const std::vector<std::string>& args) const { return runWithArguments(work, args); }

    // Every file the tool keeps or changes, to show that a command left them alone.
    std::string files() const { return readFile(conf) + "|" + data("httpd.cfg") + "|" + data("projects.cfg"); }
};

TEST_F(CommandLineTest, HelpVersionAndUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {{"--help"}, USAGE + HELP, "", 0},
        {{"-h"}, USAGE + HELP, "", 0},
        {{"--version"}, "docroot-switch 1.0.0\n", "", 0},
        {{"frobnicate"}, "", "unknown command \"frobnicate\"\n" + USAGE, 2},
        {{""}, "", "unknown command \"\"\n" + USAGE, 2},
        {{"List"}, "", "unknown command \"List\"\n" + USAGE, 2},
        {{"--jason"}, "", "unknown option \"--jason\"\n" + USAGE, 2},
        {{"--help", "list"}, "", "unexpected argument \"list\"\n" + USAGE, 2},
        {{"list", "Shop"}, "", "unexpected argument \"Shop\"\n" + USAGE, 2},
        {{"status", "now"}, "", "unexpected argument \"now\"\n" + USAGE, 2},
        {{"current", "Shop"}, "", "unexpected argument \"Shop\"\n" + USAGE, 2},
        {{"switch"}, "", "missing argument after \"switch\"\n" + USAGE, 2},
        {{"switch", "Shop", "Blog"}, "", "unexpected argument \"Blog\"\n" + USAGE, 2},
        {{"add", "Name"}, "", "missing argument after \"Name\"\n" + USAGE, 2},
        {{"add", "Name", "path", "more"}, "", "unexpected argument \"more\"\n" + USAGE, 2},
        {{"delete"}, "", "missing argument after \"delete\"\n" + USAGE, 2},
        {{"location", "a", "b"}, "", "unexpected argument \"b\"\n" + USAGE, 2},
        {{"list", "--jsn"}, "", "unknown option \"--jsn\"\n" + USAGE, 2},
        {{"delete", "--json", "Shop"}, "", "unknown option \"--json\"\n" + USAGE, 2},
        {{"switch", "--dry-run"}, "", "missing argument after \"--dry-run\"\n" + USAGE, 2},
        // A help switch among a command's arguments: that command's help, whatever else they hold.
        {{"switch", "--help"}, SWITCH_HELP, "", 0},
        {{"switch", "Shop", "Blog", "-h"}, SWITCH_HELP, "", 0},
        {{"list", "--jsn", "--help"}, LIST_HELP, "", 0},
#ifdef _WIN32
        {{"/?"}, USAGE + HELP, "", 0},
        {{"switch", "/?"}, SWITCH_HELP, "", 0},
#else
        // A path like any other.
        {{"/?"}, "", "unknown command \"/?\"\n" + USAGE, 2},
        {{"list", "/?"}, "", "unexpected argument \"/?\"\n" + USAGE, 2},
#endif
    };
    const std::string before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto result = cli(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(files(), before);
    }
}

TEST_F(CommandLineTest, ListMarksTheProjectsTheDocumentRootNames) {
    // The same folder as "c:/wamp/www/": other separators and letter case, no trailing one.
    writeFile(dataFile("projects.cfg"), PROJECTS + fileLines({"{PROJECT_NAME}Home", "{PROJECT_SRC}C:\\Wamp\\WWW"}));
    auto result = cli({"list"});
    EXPECT_EQ(result.out, LISTED + "* Home\tC:\\Wamp\\WWW\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    // Without a usable configuration nothing is marked.
    writeFile(dataFile("httpd.cfg"), "");
    result = cli({"list"});
    EXPECT_EQ(result.out, LISTED + "  Home\tC:\\Wamp\\WWW\n");
    EXPECT_EQ(result.status, 0);

    writeFile(dataFile("projects.cfg"), "");
    result = cli({"list"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);

    fs::remove(dataFile("projects.cfg"));
    result = cli({"list"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fatal(ERROR_1));
    EXPECT_EQ(result.status, 1);
}

TEST_F(CommandLineTest, StatusNamesTheProjectOrShowsTheBarePath) {
    auto result = cli({"status"});
    // Paths the configuration holds are shown as the platform shows paths.
    EXPECT_EQ(result.out,
              "httpd.conf: " + conf + "\nDocumentRoot: " + shownPath("c:/wamp/www/") + "\n" + SERVICE_UNKNOWN);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    writeFile(conf, confFor("C:/WAMP/www/blog/"));
    result = cli({"status"});
    EXPECT_EQ(result.out, "httpd.conf: " + conf + "\nDocumentRoot: Blog (" + shownPath("C:/WAMP/www/blog/") + ")\n" +
                              SERVICE_UNKNOWN);
    EXPECT_EQ(result.status, 0);
}

TEST_F(CommandLineTest, StatusWithoutAUsableConfiguration) {
    writeFile(dataFile("httpd.cfg"), "c:\\gone\\httpd.conf\n");
    auto result = cli({"status"});
    EXPECT_EQ(result.out, "httpd.conf: c:\\gone\\httpd.conf\n" + SERVICE_UNKNOWN);
    EXPECT_EQ(result.err,
              "The stored httpd.conf location is not usable: c:\\gone\\httpd.conf\n"
              "Store it with: docroot-switch location PATH\n");
    EXPECT_EQ(result.status, 1);

    fs::remove(dataFile("httpd.cfg"));
    result = cli({"status"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fatal(ERROR_4));
    EXPECT_EQ(result.status, 1);
}

// Whatever the name, the switch is the menu's: rewritten, checked, replaced,
// then the restart, which fails here (4).
TEST_F(CommandLineTest, SwitchTakesANameOrAnUnambiguousBeginning) {
    const struct {
        const char* typed;
        const char* folder;
        const char* project;
    } cases[] = {
        {"Shop", "c:\\wamp\\www\\shop", "Shop"},  // exactly one name, and the beginning of another
        {"shop", "c:\\wamp\\www\\shop", "Shop"},  // one whole name apart from letter case
        {"SHOPW", "c:\\wamp\\www\\shopware", "Shopware"},
        {"b", "c:\\wamp\\www\\blog", "Blog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        writeFile(conf, CONF_TEXT);
        const auto result = cli({"switch", c.typed});
        EXPECT_EQ(result.out, switchedOut(c.project));
        EXPECT_EQ(result.err, RESTART_FAILED_ERR);
        EXPECT_EQ(result.status, 4);
        EXPECT_EQ(readFile(conf), confFor(c.folder));
        EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
    }
}

// A switch takes a beginning, a deletion only a whole name.
TEST_F(CommandLineTest, ANameOfNoneOrOfSeveralProjectsListsTheCandidatesAndChangesNothing) {
    const std::string sameNameTwice =
        fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}a", "{PROJECT_NAME}Shop", "{PROJECT_SRC}b"});
    const struct {
        std::string projects;
        const char* command;
        const char* typed;
        std::string err;
    } cases[] = {
        {PROJECTS, "switch", "s",
         "More than one project's name is or begins with: s\n"
         "  Shop\tc:\\wamp\\www\\shop\\\n  Shopware\tc:\\wamp\\www\\shopware\n"},
        {PROJECTS, "switch", "Shops", "No project's name is or begins with: Shops\nThe projects:\n" + LISTED},
        {PROJECTS, "delete", "Shops", "No project is named: Shops\nThe projects:\n" + LISTED},
        {PROJECTS, "delete", "b", "No project is named: b\nThe projects:\n" + LISTED},
        // The same name for two folders.
        {sameNameTwice, "switch", "Shop",
         "More than one project's name is or begins with: Shop\n  Shop\ta\n  Shop\tb\n"},
        {sameNameTwice, "delete", "Shop", "More than one project is named: Shop\n  Shop\ta\n  Shop\tb\n"},
        {"", "switch", "Shop",
         "No project's name is or begins with: Shop\n<< Oops! No projects are in the system. >>\n"},
        {"", "delete", "Shop", "No project is named: Shop\n<< Oops! No projects are in the system. >>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.typed);
        writeFile(dataFile("projects.cfg"), c.projects);
        const std::string before = files();
        const auto result = cli({c.command, c.typed});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(files(), before);
    }
}

TEST_F(CommandLineTest, CopiesOfOneEntryAreOneProject) {
    const std::string copies =
        fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop", "{PROJECT_NAME}Blog",
                   "{PROJECT_SRC}c:\\wamp\\www\\blog", "{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop"});
    writeFile(dataFile("projects.cfg"), copies);
    auto result = cli({"switch", "sh"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(readFile(conf), confFor("c:\\wamp\\www\\shop"));

    result = cli({"delete", "shop"});
    EXPECT_EQ(result.out, "Project deleted: Shop (c:\\wamp\\www\\shop)\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("projects.cfg"), fileLines({"{PROJECT_NAME}Blog", "{PROJECT_SRC}c:\\wamp\\www\\blog"}));
}

TEST_F(CommandLineTest, FileErrorsOfTheSwitch) {
    const std::string unusable = "The stored httpd.conf location is not usable: " + shownPath("nothing/httpd.conf") +
                                 "\n"
                                 "Store it with: docroot-switch location PATH\n";
    const struct {
        const char* what;
        std::string location;           // stored in data/httpd.cfg; "-": no location file
        const char* directoryInTheWay;  // a folder where the tool's file goes, or nullptr
        std::string err;
    } cases[] = {
        {"unusable location", "nothing/httpd.conf", nullptr, unusable},
        {"no location file", "-", nullptr, fatal(ERROR_4)},
        {"no project file", "", "projects.cfg",
         fatal(ERROR_1) + reasonLine(dataName("projects.cfg"), DIRECTORY_AS_FILE)},
        {"temporary file", "", "httpd-temp.cfg",
         fatal(ERROR_8) + reasonLine(dataName("httpd-temp.cfg"), DIRECTORY_AS_FILE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work / "data");
        SetUp();
        if (c.location == "-") {
            fs::remove(dataFile("httpd.cfg"));
        } else if (!c.location.empty()) {
            writeFile(dataFile("httpd.cfg"), c.location + "\n");
        }
        if (c.directoryInTheWay != nullptr) {
            fs::remove(dataFile(c.directoryInTheWay));
            fs::create_directory(dataFile(c.directoryInTheWay));
        }
        const auto result = cli({"switch", "Blog"});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(readFile(conf), CONF_TEXT);
    }
}

// The data folder found from anywhere: data/ in the working folder, else
// the one beside the program; or the one that --data (before or after the
// command) or DOCROOT_SWITCH_DATA names, the option first.
TEST_F(CommandLineTest, TheDataFolderIsFoundFromAnyWorkingFolder) {
    // A copy of the program in a folder of its own, its data folder beside it.
    const fs::path app = temp.path / "app";
    fs::create_directories(app / "data");
    const fs::path program = app / fs::path(DOCROOT_SWITCH_EXE).filename();
    fs::copy_file(DOCROOT_SWITCH_EXE, program);
    writeFile(app / "data" / "projects.cfg", fileLines({"{PROJECT_NAME}App", "{PROJECT_SRC}c:\\wamp\\www\\app"}));
    writeFile(app / "data" / "httpd.cfg", data("httpd.cfg"));
    const fs::path elsewhere = temp.path / "elsewhere";
    fs::create_directories(elsewhere / "empty");
    const std::string dataDir = (work / "data").string();
    const std::string appData = (app / "data").string();
    const std::string variable = std::string(DATA_FOLDER_VARIABLE) + "=";
    const std::string appListed = "  App\tc:\\wamp\\www\\app\n";
    const struct {
        const char* what;
        fs::path workDir;
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool copy;  // the copy beside its own data folder, else the built program
        std::string out;
    } cases[] = {
        {"the working folder's", work, {"list"}, {}, true, LISTED},
        {"beside the program", elsewhere, {"list"}, {}, true, appListed},
        {"--data before the command", elsewhere, {"--data", dataDir, "list"}, {}, false, LISTED},
        {"--data after the command", elsewhere, {"list", "--data", dataDir}, {}, false, LISTED},
        {"the variable", elsewhere, {"list"}, {variable + dataDir}, false, LISTED},
        {"the variable before the working folder's", work, {"list"}, {variable + appData}, false, appListed},
        {"the option before the variable", elsewhere, {"list", "--data", dataDir}, {variable + appData}, true, LISTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result =
            runWithArguments(c.workDir, c.args, c.env, {}, c.copy ? program : fs::path(DOCROOT_SWITCH_EXE));
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }

    // A switch from elsewhere works in the folder found.
    auto result = runWithArguments(elsewhere, {"switch", "blog", "--data", dataDir});
    EXPECT_EQ(result.out, switchedOut("Blog"));
    EXPECT_EQ(readFile(conf), confFor("c:\\wamp\\www\\blog"));
    EXPECT_FALSE(fs::exists(work / "data" / "httpd-temp.cfg"));

    // Nowhere: the places looked at.
    std::string besideTheProgram = (fs::path(DOCROOT_SWITCH_EXE).parent_path() / "data").string();
#ifdef _WIN32
    besideTheProgram = windowsPath(besideTheProgram);
#endif
    const std::string places =
        "  The data folder is data/ in the working folder or beside the program, or the folder that --data DIR or "
        "DOCROOT_SWITCH_DATA names.\n";
    result = runWithArguments(elsewhere, {"list"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fatal(ERROR_1) + "  No data folder: neither projects.cfg nor httpd.cfg is in " +
                              (elsewhere / "data").string() + " or " + besideTheProgram + "\n" + places);
    EXPECT_EQ(result.status, 1);
    result = runWithArguments(elsewhere, {"list"}, {variable + (elsewhere / "empty").string()});
    EXPECT_EQ(result.err, fatal(ERROR_1) + "  No data folder: neither projects.cfg nor httpd.cfg is in " +
                              (elsewhere / "empty").string() + "\n" + places);
    EXPECT_EQ(result.status, 1);
}

// An absolute path is stored as given, a relative one made absolute from the
// working folder.
TEST_F(CommandLineTest, AddStoresTheEntryAsTheMenuDoes) {
    const fs::path www = temp.path / "www";
    fs::create_directories(www / "my shop");
    fs::create_directories(work / "blog");
    writeFile(dataFile("projects.cfg"), "");
    const std::string shop = (www / "my shop").string() + std::string(1, fs::path::preferred_separator);
    auto result = cli({"add", "  My Shop  ", "  " + shop + "  "});
    EXPECT_EQ(result.out, "Project Added!\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    result = cli({"add", "Blog", "blog"});
    EXPECT_EQ(result.status, 0);
    const std::string added = data("projects.cfg");
    const std::string entry =
        fileLines({"", "{PROJECT_NAME}My Shop", "{PROJECT_SRC}" + shop, "", "{PROJECT_NAME}Blog"}) + "{PROJECT_SRC}";
    ASSERT_TRUE(added.starts_with(entry)) << added;
    const std::string blog = added.substr(entry.size(), added.size() - entry.size() - LINE_END.size());
    EXPECT_TRUE(fs::path(blog).is_absolute()) << blog;
    EXPECT_TRUE(fs::equivalent(blog, work / "blog")) << blog;

#ifndef _WIN32
    // A line break would split the entry. (Windows' command interpreter
    // cannot pass one.)
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", "A\nB", "a"}, std::vector<std::string>{"add", "A", "a\r"}}) {
        result = cli(args);
        EXPECT_EQ(result.err, "A project's name and folder must each fit on one line.\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(data("projects.cfg"), added);
    }
#endif

    fs::create_directory(dataFile("temp.cfg"));
    result = cli({"add", "Www", www.string()});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fatal(ERROR_2) + reasonLine(dataName("temp.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("projects.cfg"), added);
}

TEST_F(CommandLineTest, DeleteRemovesTheNamedProject) {
    auto result = cli({"delete", "BLOG"});
    EXPECT_EQ(result.out, "Project deleted: Blog (c:\\wamp\\www\\blog)\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    const std::string left = fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:\\wamp\\www\\shop\\",
                                        "{PROJECT_NAME}Shopware", "{PROJECT_SRC}c:\\wamp\\www\\shopware"});
    EXPECT_EQ(data("projects.cfg"), left);

    fs::create_directory(dataFile("temp.cfg"));
    result = cli({"delete", "Shopware"});
    EXPECT_EQ(result.err, fatal(ERROR_3) + reasonLine(dataName("temp.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("projects.cfg"), left);
}

TEST_F(CommandLineTest, LocationShowsOrChecksAndStores) {
    auto result = cli({"location"});
    EXPECT_EQ(result.out, conf + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    const std::string other = (temp.path / "other" / "httpd.conf").string();
    fs::create_directories(temp.path / "other");
    writeFile(other, CONF_TEXT);
    result = cli({"location", " " + other + " "});
    EXPECT_EQ(result.out, "HTTPD File Location Changed!\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("httpd.cfg"), fileLines({other}));
    EXPECT_FALSE(fs::exists(dataFile("httpd-out.cfg")));

    for (const std::string& bad : {(temp.path / "httpd.conf").string(), (temp.path / "other").string()}) {
        result = cli({"location", bad});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "The file specified is not a valid httpd.conf. Please try again.\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(data("httpd.cfg"), fileLines({other}));
    }

    fs::remove(other);
    result = cli({"location"});
    EXPECT_EQ(result.out, other + "\n");
    EXPECT_EQ(result.err, "The stored httpd.conf location is not usable: " + other +
                              "\nStore it with: docroot-switch location PATH\n");
    EXPECT_EQ(result.status, 1);
}

#ifndef _WIN32
// A dry run's diff, with a path that holds spaces in its headers, is what
// patch takes, run from the root folder: the switch's change, byte for byte.
TEST_F(CommandLineTest, ADryRunOfAPathWithSpacesIsTakenByPatch) {
    const fs::path folder = temp.path / "my server" / "conf";
    fs::create_directories(folder);
    const std::string spaced = (folder / "httpd.conf").string();
    writeFile(spaced, CONF_TEXT);
    writeFile(dataFile("httpd.cfg"), spaced + "\n");

    const auto dry = cli({"switch", "Shop", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.rfind("--- " + spaced + "\t\n+++ " + spaced + "\t\n@@ ", 0), 0u) << dry.out;
    const auto verdict = dry.out.rfind("No server program was found");
    ASSERT_NE(verdict, std::string::npos) << dry.out;
    writeFile(temp.path / "switch.diff", dry.out.substr(0, verdict));
    EXPECT_EQ(readFile(spaced), CONF_TEXT);

    const std::string applied = (temp.path / "patch.txt").string();
    ASSERT_EQ(
        std::system(
            ("cd / && patch -p0 < '" + (temp.path / "switch.diff").string() + "' > '" + applied + "' 2>&1").c_str()),
        0)
        << readFile(applied);
    EXPECT_EQ(readFile(spaced), confFor("c:\\wamp\\www\\shop"));
}
#endif

TEST_F(CommandLineTest, FileErrorsOfTheLocation) {
    fs::create_directory(dataFile("httpd-out.cfg"));
    auto result = cli({"location", conf});
    EXPECT_EQ(result.err, fatal(ERROR_6) + reasonLine(dataName("httpd-out.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(data("httpd.cfg"), conf + std::string(LINE_END));

    // A missing location file is made, the same safe way; where it cannot
    // be, the reason is told.
    fs::remove(dataFile("httpd.cfg"));
    result = cli({"location", conf});
    EXPECT_EQ(result.err, fatal(ERROR_6) + reasonLine(dataName("httpd-out.cfg"), DIRECTORY_AS_FILE));
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(dataFile("httpd.cfg")));
    fs::remove(dataFile("httpd-out.cfg"));
    result = cli({"location", conf});
    EXPECT_EQ(result.out, "HTTPD File Location Changed!\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("httpd.cfg"), conf + std::string(LINE_END));

    fs::remove(dataFile("httpd.cfg"));
    result = cli({"location"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, fatal(ERROR_4));
    EXPECT_EQ(result.status, 1);
}

#ifndef _WIN32
// The server's own check refuses the rewritten file: nothing is applied and
// no restart is tried (3). The message names httpd.conf where the server
// named the tool's temporary copy.
TEST_F(CommandLineTest, ARefusedConfigurationEndsWithStatusThree) {
    fs::create_directories(temp.path / "bin");
    const fs::path server = temp.path / "bin" / "httpd";
    writeFile(server,
              "#!/bin/sh\nfor file; do :; done\necho \"AH00526: Syntax error on line 2 of $file:\"\n"
              "echo \"DocumentRoot '/srv/blog' is not a directory, or is not readable\" >&2\nexit 1\n");
    fs::permissions(server, fs::perms::owner_all);

    const auto result = cli({"switch", "Blog"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "The web server rejected the new configuration, so it was not applied:\n"
              "AH00526: Syntax error on line 2 of " +
                  conf + ":\nDocumentRoot '/srv/blog' is not a directory, or is not readable\n");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}
#endif

}  // namespace
}  // namespace docroot::testing
