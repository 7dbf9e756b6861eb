// What each outcome tells the user: its text in the menus and on the command
// line, the stream, the exit status and whether the menus go on.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/outcome_reports.h"
#include "support/test_support.h"
#include "text/paths.h"

namespace docroot::testing {
namespace {

#ifdef _WIN32
constexpr os::ErrorCode DENIED = 5;  // ERROR_ACCESS_DENIED
// The line that says why a file failed shows its path the platform's way.
const std::string SHOWN_CONF = "\\c\\httpd.conf";
const std::string SHOWN_PROJECTS = "data\\projects.cfg";
#else
constexpr os::ErrorCode DENIED = EACCES;
const std::string SHOWN_CONF = "/c/httpd.conf";
const std::string SHOWN_PROJECTS = "data/projects.cfg";
#endif
// Paths the tool shows the platform's way.
const std::string VHOSTS = shownPath("/c/extra/httpd-vhosts.conf");
const std::string ROOT_FILE = shownPath("/c/extra/root.conf");
const std::string LOCAL = shownPath("/c/extra/httpd-local.conf");
const std::string SSL = shownPath("/c/extra/httpd-ssl.conf");
const std::string LOG = shownPath("/c/logs/error.log");
const std::string OTHER = shownPath("/srv/other");
const std::string OLD = shownPath("/srv/old");

SwitchOutcome switchOutcome(SwitchResult result) {
    SwitchOutcome outcome;
    outcome.result = result;
    return outcome;
}

RestartOutcome restartOutcome(RestartResult result, bool connected = true) {
    RestartOutcome outcome;
    outcome.connected = connected;
    outcome.result = result;
    return outcome;
}

struct Shown {
    std::string out;
    std::string err;
    int status = -1;
};

// The report as the command line shows it.
Shown onCommandLine(const Report& report) {
    CapturedConsole out("");
    CapturedConsole err("");
    Screen screen{out.console, err.console, false};
    Shown shown;
    shown.status = show(screen, report);
    shown.out = out.output();
    shown.err = err.output();
    return shown;
}

// The report as the menus show it (all on the console).
std::string inMenus(const Report& report) {
    std::string text;
    for (const auto& entry : report.entries) {
        if (rowOf(entry.told).stream != Stream::CommandLineOut) {
            text += textOf(entry, false);
        }
    }
    return text;
}

TEST(Report, EachOutcomeGivesItsLinesStreamStatusAndMenuAction) {
    const std::string denied = "  " + SHOWN_CONF + ": " + os::describeError(DENIED) + "\n";
    const std::string fatal8 =
        "Fatal Error: Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]\n";
    const std::string scp1 = "Unable to restart service. You will need to do so manually. [Error #SCP-1]\n";

    // A switch told from the state after it: the host of one file points
    // where the main server does, another's host elsewhere.
    ChangeDone switched;
    switched.from = "Blog";
    switched.files = {"/c/httpd.conf", "/c/extra/httpd-vhosts.conf", "/c/extra/root.conf"};
    switched.after.location.path = "/c/httpd.conf";
    switched.after.served.mainRootFile = "/c/extra/root.conf";
    switched.after.served.mainRoot = ServedRoot{"c:\\www\\shop", "Shop"};
    switched.after.served.hosts = {
        {"/c/extra/httpd-vhosts.conf", 3, {"*:80"}, "localhost", ServedRoot{"c:/www/shop/", "Shop"}, false},
        {"/c/extra/httpd-vhosts.conf", 9, {"*:81"}, "localhost", ServedRoot{"c:\\www\\shop", "Shop"}, false},
        {"/c/extra/httpd-local.conf", 4, {"*:8080"}, "", ServedRoot{"/srv/other", std::nullopt}, false},
        {"/c/httpd.conf", 30, {"*:8081"}, "", ServedRoot{"c:\\www\\shop", "Shop"}, true}};
    // Field by field: MinGW's GCC 12 takes a braced LocalPlace here for
    // uninitialized (-Wmaybe-uninitialized).
    OtherSiteHost& ssl = switched.after.served.otherSites.emplace_back();
    ssl.place.address = "127.0.0.1";
    ssl.place.port = 443;
    ssl.name = "shop.test";
    ssl.file = "/c/extra/httpd-ssl.conf";
    ssl.line = 12;
    ChangeDone undone;
    undone.kind = HistoryKind::Undo;
    undone.from = "Shop";
    undone.after.served.mainRoot = ServedRoot{"/srv/old", std::nullopt};
    SwitchOutcome refused = switchOutcome(SwitchResult::Refused);
    refused.serverLines = {"AH00526: Syntax error on line 2 of /c/httpd.conf:", "DocumentRoot '/x' is not a directory"};
    SwitchOutcome partly = switchOutcome(SwitchResult::PartlyCommitted);
    partly.error = {"/c/httpd.conf", DENIED};
    partly.committed = {"/c/extra/httpd-vhosts.conf"};
    SwitchOutcome unreadable = switchOutcome(SwitchResult::ReadFailed);
    unreadable.error = {"/c/httpd.conf", DENIED};
    ReportEntry interrupted;
    interrupted.told = Told::Interrupted;
    interrupted.status = 130;
    SwitchOutcome cannotRun = switchOutcome(SwitchResult::ServerCannotRun);
    cannotRun.error = {"/c/bin/httpd", DENIED, "Not a program"};
    RestartOutcome disabled = restartOutcome(RestartResult::Disabled);
    disabled.service = "wampapache64";
    RestartOutcome logged = restartOutcome(RestartResult::StoppedAgain);
    logged.errorLog = "/c/logs/error.log";
    logged.errorLogLines.lines = {"[core:error] AH00072: make_sock: could not bind to address 0.0.0.0:80",
                                  "[mpm_winnt:alert] AH00451: no listening sockets available, shutting down"};
    RestartOutcome noLog = logged;
    noLog.errorLogLines = {{}, {"/c/logs/error.log", ENOENT}};
    RestartOutcome silentLog = logged;
    silentLog.errorLogLines.lines.clear();
    const std::string scp3 =
        "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n";
    FoundService other;
    other.name = "wampapache64";
    other.server.configFile = "C:\\wamp64\\bin\\apache\\apache2.4.2\\conf\\httpd.conf";
    const std::string runsOther =
        "The service wampapache64 runs C:\\wamp64\\bin\\apache\\apache2.4.2\\conf\\httpd.conf, "
        "not c:\\old place\\httpd.conf.\n";
    const std::string noDataFolder =
        "Fatal Error: Unable to open program resources. Please re-install. [Error #1]\n"
        "  No data folder: neither projects.cfg nor httpd.cfg is in /a/data or /b/data\n"
        "  The data folder is data/ in the working folder or beside the program, or the folder that --data DIR or "
        "DOCROOT_SWITCH_DATA names.\n";
#ifdef _WIN32
    // ERROR_SHARING_VIOLATION: not "not found", not "not valid", whatever the caller would have said.
    const os::FileError heldError("C:\\conf\\httpd.conf", 32);
    const std::string held =
        "Your HTTPD File cannot be read while another program holds it. Please close it there, then try again.\n"
        "  C:\\conf\\httpd.conf: " +
        heldError.reason + "\n";
#endif

    // What follows the switch's line, in the menus as on the command line.
    const std::string switchedLines = "The main server's document root in " + ROOT_FILE +
                                      " follows too.\n"
                                      "The virtual host for localhost in " +
                                      VHOSTS +
                                      " points there too.\n"
                                      "The virtual host for localhost in " +
                                      LOCAL + ":4 points at " + OTHER +
                                      ".\n"
                                      "On port 443 localhost is answered by the virtual host shop.test (" +
                                      SSL + ":12), which was left as it is.\n";

    const struct {
        const char* what;
        Report report;
        std::string menus;
        std::string out;
        std::string err;
        int status;
        MenuAction action;
    } cases[] = {
        {"switched, virtual hosts told as they now point", changeReport(switched),
         "\nHTTPD Modified! Project switched.\n" + switchedLines + "\nRestarting WAMP Service, please wait...\n",
         "HTTPD Modified! Project switched.\nSwitched: Blog -> Shop\n" + switchedLines +
             "Restarting WAMP Service, please wait...\n",
         "", EXIT_DONE, MenuAction::Continue},
        {"undone to a folder no project has", changeReport(undone),
         "\nHTTPD Modified! Project switched.\n\nRestarting WAMP Service, please wait...\n",
         "HTTPD Modified! Project switched.\nUndone: Shop -> " + OLD + "\nRestarting WAMP Service, please wait...\n",
         "", EXIT_DONE, MenuAction::Continue},
        {"the server's check ran past its limit", reportOf(switchOutcome(SwitchResult::TimedOut)),
         "\nThe web server did not finish checking the new configuration within 30 seconds, so it was not"
         " applied.\n",
         "",
         "The web server did not finish checking the new configuration within 30 seconds, so it was not"
         " applied.\n",
         EXIT_REFUSED, MenuAction::Continue},
        {"refused", reportOf(refused),
         "\nThe web server rejected the new configuration, so it was not applied:\n"
         "AH00526: Syntax error on line 2 of /c/httpd.conf:\nDocumentRoot '/x' is not a directory\n",
         "",
         "The web server rejected the new configuration, so it was not applied:\n"
         "AH00526: Syntax error on line 2 of /c/httpd.conf:\nDocumentRoot '/x' is not a directory\n",
         EXIT_REFUSED, MenuAction::Continue},
        {"committed in part", reportOf(partly),
         fatal8 + denied +
             "The switch is incomplete: these files already point at the project, the others do not:\n"
             "  " +
             VHOSTS + "\n",
         "",
         fatal8 + denied +
             "The switch is incomplete: these files already point at the project, the others do not:\n"
             "  " +
             VHOSTS + "\n",
         EXIT_FATAL, MenuAction::End},
        {"unreadable", reportOf(unreadable),
         "Fatal Error: Unable to open your HTTPD file. Please close it, or re-install. [Error #7]\n" + denied, "",
         "Fatal Error: Unable to open your HTTPD file. Please close it, or re-install. [Error #7]\n" + denied,
         EXIT_FATAL, MenuAction::End},
        {"started", reportOf(restartOutcome(RestartResult::Started)), "Service started successfully!\n",
         "Service started successfully!\n", "", EXIT_DONE, MenuAction::Continue},
        {"no service manager, no service", reportOf(restartOutcome(RestartResult::CannotOpen, false)),
         "\n" + scp1 + "Fatal Error: Unable to open service.\n", "", scp1 + "Fatal Error: Unable to open service.\n",
         EXIT_NOT_RESTARTED, MenuAction::End},
        {"stopped again", reportOf(restartOutcome(RestartResult::StoppedAgain)),
         "\nThe service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n", "",
         "The service stopped again right after it started. Check the web server's error log. [Error #SCP-3]\n",
         EXIT_NOT_RESTARTED, MenuAction::Continue},
        {"start not awaited", reportOf(restartOutcome(RestartResult::Interrupted)),
         "Service start requested; not waiting for it to run.\n",
         "Service start requested; not waiting for it to run.\n", "", EXIT_DONE, MenuAction::Continue},
        {"location stored", reportOf(StoreOutcome{}), "\nHTTPD File Location Changed!\n",
         "HTTPD File Location Changed!\n", "", EXIT_DONE, MenuAction::Continue},
        {"no location file", reportOf(StoreOutcome{StoreResult::NoLocationFile, {"data/httpd.cfg", ENOENT}}),
         "Fatal Error: Unable to open your HTTPD Configuration file. Please close it, or re-install. [Error #5]\n", "",
         "Fatal Error: Unable to open your HTTPD Configuration file. Please close it, or re-install. [Error #5]\n",
         EXIT_FATAL, MenuAction::End},
        {"deleted", reportOf(ProjectFileOutcome{}, Told::ProjectDeleted, Told::DeleteFailed), "Project deleted!\n",
         "Project deleted!\n", "", EXIT_DONE, MenuAction::Continue},
        {"deleted, named", reportOf(ProjectFileOutcome{}, Told::ProjectDeletedNamed, Told::DeleteFailed, "Shop (/s)"),
         "Project deleted: Shop (/s)\n", "Project deleted: Shop (/s)\n", "", EXIT_DONE, MenuAction::Continue},
        {"no data folder", noDataFolderReport(DataFolder::notFound({"/a/data", "/b/data"})), noDataFolder, "",
         noDataFolder, EXIT_FATAL, MenuAction::End},
        {"a name in use", Report().add(Told::NameInUse, "Shop (/s)"),
         "A project of that name exists already: Shop (/s)\n", "", "A project of that name exists already: Shop (/s)\n",
         EXIT_FATAL, MenuAction::Continue},
#ifdef _WIN32
        {"a held location",
         reportOf(LocationCheckOutcome{LocationCheck::Unreadable, heldError}, Told::LocationNotFound), "\n" + held, "",
         held, EXIT_FATAL, MenuAction::Continue},
#endif
        {"another instance kept the lock", Report().add(Told::Locked),
         "\nAnother docroot-switch is still changing files here. Nothing was changed.\n", "",
         "Another docroot-switch is still changing files here. Nothing was changed.\n", EXIT_LOCKED,
         MenuAction::Continue},
        {"interrupted during a change", Report().add(interrupted),
         "\nInterrupted: the tool ends now that the change under way is complete.\n", "",
         "Interrupted: the tool ends now that the change under way is complete.\n", 130, MenuAction::End},
        {"the server's program cannot be run", reportOf(cannotRun),
         "\nThe web server's program could not be run to check the new configuration, so it was not applied:\n"
         "  " +
             shownPath("/c/bin/httpd") + ": Not a program\n",
         "",
         "The web server's program could not be run to check the new configuration, so it was not applied:\n"
         "  " +
             shownPath("/c/bin/httpd") + ": Not a program\n",
         EXIT_REFUSED, MenuAction::Continue},
        {"disabled", reportOf(disabled),
         "\nThe service wampapache64 is disabled, so it was left as it is: the new configuration applies once it "
         "is enabled and started.\n",
         "",
         "The service wampapache64 is disabled, so it was left as it is: the new configuration applies once it is "
         "enabled and started.\n",
         EXIT_NOT_RESTARTED, MenuAction::Continue},
        {"stopped again, as the error log says", reportOf(logged),
         "\n" + scp3 + "The web server's error log " + LOG + " says since the restart began:\n" +
             logged.errorLogLines.lines[0] + "\n" + logged.errorLogLines.lines[1] + "\n",
         "",
         scp3 + "The web server's error log " + LOG + " says since the restart began:\n" +
             logged.errorLogLines.lines[0] + "\n" + logged.errorLogLines.lines[1] + "\n",
         EXIT_NOT_RESTARTED, MenuAction::Continue},
        {"stopped again, the error log silent", reportOf(silentLog),
         "\n" + scp3 + "The web server's error log " + LOG + " has nothing new since the restart began.\n", "",
         scp3 + "The web server's error log " + LOG + " has nothing new since the restart began.\n", EXIT_NOT_RESTARTED,
         MenuAction::Continue},
        {"stopped again, no error log", reportOf(noLog),
         "\n" + scp3 + "The web server's error log " + LOG + " is not there.\n", "",
         scp3 + "The web server's error log " + LOG + " is not there.\n", EXIT_NOT_RESTARTED, MenuAction::Continue},
        {"the service runs another httpd.conf", otherConfReport(other, "c:\\old place\\httpd.conf", false),
         "\n" + runsOther, "", runsOther, EXIT_FATAL, MenuAction::Continue},
        {"the service runs another httpd.conf, on the command line",
         otherConfReport(other, "c:\\old place\\httpd.conf", true),
         "\n" + runsOther +
             "Nothing was switched. To switch that one, store it first: docroot-switch location "
             "C:\\wamp64\\bin\\apache\\apache2.4.2\\conf\\httpd.conf\n",
         "",
         runsOther + "Nothing was switched. To switch that one, store it first: docroot-switch location "
                     "C:\\wamp64\\bin\\apache\\apache2.4.2\\conf\\httpd.conf\n",
         EXIT_FATAL, MenuAction::Continue},
        {"the service's httpd.conf found", foundConfReport(other, StoreOutcome{}),
         "\nFound the httpd.conf of the service wampapache64: C:\\wamp64\\bin\\apache\\apache2.4.2\\conf\\httpd.conf\n",
         "Found the httpd.conf of the service wampapache64: C:\\wamp64\\bin\\apache\\apache2.4.2\\conf\\httpd.conf\n",
         "", EXIT_DONE, MenuAction::Continue},
        {"a location that is not usable", Report().add(Told::LocationUnusable, "/c/httpd.conf"),
         "The stored httpd.conf location is not usable: /c/httpd.conf\nStore it with: docroot-switch location PATH\n",
         "",
         "The stored httpd.conf location is not usable: /c/httpd.conf\nStore it with: docroot-switch location PATH\n",
         EXIT_FATAL, MenuAction::Continue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inMenus(c.report), c.menus);
        EXPECT_EQ(menuActionOf(c.report), c.action);
        const Shown shown = onCommandLine(c.report);
        EXPECT_EQ(shown.out, c.out);
        EXPECT_EQ(shown.err, c.err);
        EXPECT_EQ(shown.status, c.status);
    }
}

TEST(Report, TheStatusTellsWhatWasFoundAsFarAsItGot) {
    StackState status;
    status.projects.read = true;
    status.projects.projects = {{"Shop", "c:\\wamp\\www\\shop", "{PROJECT_NAME}Shop"}};
    status.location = {true, "c:\\wamp\\conf\\httpd.conf", {}};
    status.served.read = true;
    status.served.mainRoot = ServedRoot{"c:/wamp/www/shop/", "Shop"};
    status.served.hosts = {
        {"c:/wamp/conf/extra/httpd-vhosts.conf", 3, {"*:80"}, "localhost", ServedRoot{"c:/wamp/www/blog", {}}, false},
        {"c:/other.conf", 7, {"127.0.0.1:80", "[::1]:80"}, "", ServedRoot{"c:/wamp/www/shop/", "Shop"}, true},
        {"c:/other.conf", 12, {"*:8080"}, "local.test", std::nullopt, false}};
    FoundService service;
    service.name = "wampapache64";
    service.state = os::ServiceState::Running;
    service.choice = ServiceChoice::Running;
    service.passedOver = "wampapache";
    service.server.configFile = "c:\\wamp64\\conf\\httpd.conf";
    status.service = service;
    const Shown full = onCommandLine(reportOf(status));
    EXPECT_EQ(full.out,
              "httpd.conf: c:\\wamp\\conf\\httpd.conf\n"
              "DocumentRoot: Shop (" +
                  shownPath("c:/wamp/www/shop/") +
                  ")\n"
                  "Virtual host for localhost in " +
                  shownPath("c:/wamp/conf/extra/httpd-vhosts.conf") +
                  ":3 (*:80, localhost): " + shownPath("c:/wamp/www/blog") +
                  "\n"
                  "Virtual host for localhost in " +
                  shownPath("c:/other.conf") + ":7 (127.0.0.1:80 [::1]:80): Shop (" + shownPath("c:/wamp/www/shop/") +
                  ")\n"
                  "Virtual host for localhost in " +
                  shownPath("c:/other.conf") +
                  ":12 (*:8080, local.test): (none)\n"
                  "Service wampapache64: running (chosen over wampapache: it is the one running)\n"
                  "httpd.conf of the service wampapache64: c:\\wamp64\\conf\\httpd.conf (not the stored one)\n");
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(full.status, EXIT_DONE);

    // The server refuses the configuration as it is, or takes too long.
    status.served.hosts.clear();
    status.verdict = {true, true, false, {"AH00526: Syntax error on line 3 of c:/wamp/conf/httpd.conf:", "Bad"}, {}};
    const Shown refused = onCommandLine(reportOf(status));
    EXPECT_EQ(refused.out,
              "httpd.conf: c:\\wamp\\conf\\httpd.conf\nDocumentRoot: Shop (" + shownPath("c:/wamp/www/shop/") +
                  ")\n"
                  "Service wampapache64: running (chosen over wampapache: it is the one running)\n"
                  "httpd.conf of the service wampapache64: c:\\wamp64\\conf\\httpd.conf (not the stored one)\n");
    EXPECT_EQ(refused.err,
              "The web server refuses the current configuration:\n"
              "AH00526: Syntax error on line 3 of c:/wamp/conf/httpd.conf:\nBad\n");
    EXPECT_EQ(refused.status, EXIT_REFUSED);
    status.verdict = {true, false, true, {}, {}};
    const Shown timedOut = onCommandLine(reportOf(status));
    EXPECT_EQ(timedOut.err, "The web server did not finish checking the current configuration within 30 seconds.\n");
    EXPECT_EQ(timedOut.status, EXIT_REFUSED);
    status.verdict = {};

    status.check.result = LocationCheck::MissingLines;
    status.service->state = os::ServiceState::Stopped;
    status.service->choice = ServiceChoice::Only;
    status.service->server.configFile = "C:\\WAMP\\conf\\httpd.conf";
    const Shown unusable = onCommandLine(reportOf(status));
    EXPECT_EQ(unusable.out,
              "httpd.conf: c:\\wamp\\conf\\httpd.conf\nService wampapache64: stopped\n"
              "httpd.conf of the service wampapache64: C:\\WAMP\\conf\\httpd.conf\n");
    // Nothing a switch could point at: storing the same file again would not help.
    EXPECT_EQ(unusable.err,
              "The stored httpd.conf has nothing a switch could point at: c:\\wamp\\conf\\httpd.conf\n"
              "The main server has no DocumentRoot, and no virtual host answers localhost. Add a DocumentRoot to it, "
              "or store another file with: docroot-switch location PATH\n");
    EXPECT_EQ(unusable.status, EXIT_FATAL);

    status.projects.read = false;
    status.projects.error = {"data/projects.cfg", DENIED};
    const Shown noProjects = onCommandLine(reportOf(status));
    EXPECT_EQ(noProjects.out, "");
    EXPECT_EQ(noProjects.err, "Fatal Error: Unable to open program resources. Please re-install. [Error #1]\n  " +
                                  SHOWN_PROJECTS + ": " + os::describeError(DENIED) + "\n");
    EXPECT_EQ(noProjects.status, EXIT_FATAL);
}

}  // namespace
}  // namespace docroot::testing
