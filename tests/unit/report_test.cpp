// What each outcome tells the user: its text in the menus and on the command
// line, the stream, the exit status and whether the menus go on.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/outcome_reports.h"
#include "support/test_support.h"

namespace docroot::testing {
namespace {

#ifdef _WIN32
constexpr os::ErrorCode DENIED = 5;  // ERROR_ACCESS_DENIED
#else
constexpr os::ErrorCode DENIED = EACCES;
#endif

SwitchOutcome switchOutcome(SwitchResult result) {
    SwitchOutcome outcome;
    outcome.result = result;
    return outcome;
}

RestartOutcome restartOutcome(RestartResult result, bool connected = true) { return {connected, result}; }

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
        text += textOf(entry, false);
    }
    return text;
}

TEST(Report, EachOutcomeGivesItsLinesStreamStatusAndMenuAction) {
    const std::string denied = "  /c/httpd.conf: " + os::describeError(DENIED) + "\n";
    const std::string fatal8 =
        "Fatal Error: Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]\n";
    const std::string scp1 = "Unable to restart service. You will need to do so manually. [Error #SCP-1]\n";

    SwitchOutcome switched = switchOutcome(SwitchResult::Done);
    switched.alsoChanged = {"/c/extra/httpd-vhosts.conf"};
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

    const struct {
        const char* what;
        Report report;
        std::string menus;
        std::string out;
        std::string err;
        int status;
        MenuAction action;
    } cases[] = {
        {"switched, a virtual host too", reportOf(switched),
         "\nHTTPD Modified! Project switched.\n"
         "The virtual host for localhost in /c/extra/httpd-vhosts.conf points there too.\n"
         "\nRestarting WAMP Service, please wait...\n",
         "HTTPD Modified! Project switched.\n"
         "The virtual host for localhost in /c/extra/httpd-vhosts.conf points there too.\n"
         "Restarting WAMP Service, please wait...\n",
         "", EXIT_DONE, MenuAction::Continue},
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
             "  /c/extra/httpd-vhosts.conf\n",
         "",
         fatal8 + denied +
             "The switch is incomplete: these files already point at the project, the others do not:\n"
             "  /c/extra/httpd-vhosts.conf\n",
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
    Status status;
    status.projects.read = true;
    status.projects.projects = {{"Shop", "c:\\wamp\\www\\shop", "{PROJECT_NAME}Shop"}};
    status.location = {true, "c:\\wamp\\conf\\httpd.conf", {}};
    status.root = {true, {}, "c:/wamp/www/shop/"};
    status.hosts = {{"c:/wamp/conf/extra/httpd-vhosts.conf", "c:/wamp/www/blog"}, {"c:/other.conf", std::nullopt}};
    status.service = ServiceStatus{"wampapache64", os::ServiceState::Running};
    const Shown full = onCommandLine(reportOf(status));
    EXPECT_EQ(full.out,
              "httpd.conf: c:\\wamp\\conf\\httpd.conf\n"
              "DocumentRoot: Shop (c:/wamp/www/shop/)\n"
              "Virtual host for localhost in c:/wamp/conf/extra/httpd-vhosts.conf: c:/wamp/www/blog\n"
              "Virtual host for localhost in c:/other.conf: (none)\n"
              "Service wampapache64: running\n");
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(full.status, EXIT_DONE);

    status.check.result = LocationCheck::MissingLines;
    status.service->state = os::ServiceState::Stopped;
    const Shown unusable = onCommandLine(reportOf(status));
    EXPECT_EQ(unusable.out, "httpd.conf: c:\\wamp\\conf\\httpd.conf\nService wampapache64: stopped\n");
    EXPECT_EQ(unusable.err,
              "The stored httpd.conf location is not usable: c:\\wamp\\conf\\httpd.conf\n"
              "Store it with: docroot-switch location PATH\n");
    EXPECT_EQ(unusable.status, EXIT_FATAL);

    status.projects.read = false;
    status.projects.error = {"data/projects.cfg", DENIED};
    const Shown noProjects = onCommandLine(reportOf(status));
    EXPECT_EQ(noProjects.out, "");
    EXPECT_EQ(noProjects.err,
              "Fatal Error: Unable to open program resources. Please re-install. [Error #1]\n  data/projects.cfg: " +
                  os::describeError(DENIED) + "\n");
    EXPECT_EQ(noProjects.status, EXIT_FATAL);
}

}  // namespace
}  // namespace docroot::testing
