// Which service a switch restarts, and which httpd.conf a service's server
// reads: from its registration, and on Windows from the server's own answer.
#include "switching/service_choice.h"

#include <gtest/gtest.h>

#include "support/fake_server_program.h"
#include "support/fake_service_manager.h"

namespace docroot::testing {
namespace {

using os::ProgramConvention;
using os::ServiceState;

constexpr auto RUNNING = ServiceState::Running;
constexpr auto STOPPED = ServiceState::Stopped;

ServerReply ranWith(bool refused, std::vector<std::string> lines) {
    ServerReply reply;
    reply.ran = true;
    reply.refused = refused;
    reply.lines = std::move(lines);
    return reply;
}

TEST(FindService, TheOneRunningTheStoredConfThenTheRunningOneThenTheFirst) {
    const std::string stored = "/srv/apache2.4.1/conf/httpd.conf";
    const std::string other = "/srv/apache2.4.2/conf/httpd.conf";
    const struct {
        const char* what;
        std::vector<std::string> unknown;
        ServiceState first, second;  // wampapache's and wampapache64's state
        std::string firstConf, secondConf;
        std::string chosen;
        ServiceChoice choice;
    } cases[] = {
        {"only the first", {"wampapache64"}, STOPPED, RUNNING, stored, other, "wampapache", ServiceChoice::Only},
        {"only the second", {"wampapache"}, RUNNING, STOPPED, other, stored, "wampapache64", ServiceChoice::Only},
        {"the second runs the stored conf, stopped",
         {},
         RUNNING,
         STOPPED,
         other,
         stored,
         "wampapache64",
         ServiceChoice::RunsStoredConf},
        {"the first runs the stored conf",
         {},
         STOPPED,
         RUNNING,
         stored,
         other,
         "wampapache",
         ServiceChoice::RunsStoredConf},
        {"neither runs it: the running one",
         {},
         STOPPED,
         RUNNING,
         other,
         other,
         "wampapache64",
         ServiceChoice::Running},
        {"both run it: the running one", {}, STOPPED, RUNNING, stored, stored, "wampapache64", ServiceChoice::Running},
        {"neither told: the running one", {}, STOPPED, RUNNING, "", "", "wampapache64", ServiceChoice::Running},
        {"both running, neither runs it", {}, RUNNING, RUNNING, other, other, "wampapache", ServiceChoice::ByDefault},
        {"both stopped, both run it", {}, STOPPED, STOPPED, stored, stored, "wampapache", ServiceChoice::ByDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServiceManager manager;
        FakeServerProgram server;
        manager.unknown = c.unknown;
        manager.statesBefore = {{"wampapache", c.first}, {"wampapache64", c.second}};
        if (!c.firstConf.empty()) {
            manager.configs["wampapache"] = serverReading(c.firstConf);
            manager.configs["wampapache64"] = serverReading(c.secondConf);
        }
        const FoundService found = findService(manager, server, stored);
        EXPECT_EQ(found.name, c.chosen);
        EXPECT_EQ(found.choice, c.choice);
        const bool first = c.chosen == "wampapache";
        EXPECT_EQ(found.state, first ? c.first : c.second);
        EXPECT_EQ(found.passedOver, c.unknown.empty() ? (first ? "wampapache64" : "wampapache") : "");
        EXPECT_EQ(found.server.configFile, first ? c.firstConf : c.secondConf);
    }
}

TEST(FindService, WithoutEitherServiceOrAConnection) {
    FakeServiceManager neither;
    neither.unknown = {"wampapache", "wampapache64"};
    FakeServerProgram server;
    const FoundService none = findService(neither, server, "");
    EXPECT_EQ(none.name, "wampapache");
    EXPECT_EQ(none.state, ServiceState::NoSuchService);
    EXPECT_TRUE(none.connected);

    FakeServiceManager unreachable;
    unreachable.connects = false;
    const FoundService unknown = findService(unreachable, server, "");
    EXPECT_EQ(unknown.name, "wampapache");
    EXPECT_EQ(unknown.state, ServiceState::Unknown);
    EXPECT_FALSE(unknown.connected);
}

// The program a service runs is read only where it is the server's own.
TEST(ServiceServer, ReadsTheServersOwnProgramOnly) {
    const struct {
        ProgramConvention convention;
        os::ServiceConfig config;
        std::string configFile;  // "" cannot be told
    } cases[] = {
        {ProgramConvention::Posix,
         {"/usr/sbin/apache2", {"-f", "/etc/apache/httpd.conf", "-k", "start"}, {}, false},
         "/etc/apache/httpd.conf"},
        {ProgramConvention::Posix, {"/usr/sbin/httpd", {"-DFOREGROUND"}, {}, false}, ""},
        {ProgramConvention::Posix, {"/usr/sbin/apachectl", {"start"}, {}, false}, ""},
        {ProgramConvention::Posix,
         {"/usr/sbin/apache2", {"-d", "/srv/root", "-f", "site.conf"}, {}, false},
         "/srv/root/site.conf"},
        {ProgramConvention::Windows, {R"(C:\tools\nssm.exe)", {"run", "wampapache"}, {}, false}, ""},
        {ProgramConvention::Windows,
         {R"(C:\Apache24\bin\HTTPD.EXE)", {"-k", "runservice"}, {}, false},
         R"(C:\Apache24\conf\httpd.conf)"},
        // The arguments stored with the service come before the command
        // line's: the last -f wins.
        {ProgramConvention::Windows,
         {R"(C:\Apache24\bin\httpd.exe)", {"-k", "runservice"}, {"-f", R"(D:\sites\httpd.conf)"}, false},
         R"(D:\sites\httpd.conf)"},
        {ProgramConvention::Windows,
         {R"(C:\Apache24\bin\httpd.exe)",
          {"-k", "runservice", "-f", "conf/own.conf"},
          {"-f", "conf/stored.conf"},
          false},
         R"(C:\Apache24\conf\own.conf)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.program);
        FakeServerProgram server;  // no answer: as if the program were not there
        const ServiceServer found = serviceServer("wampapache", c.config, server, c.convention);
        EXPECT_EQ(found.configFile, c.configFile);
        EXPECT_FALSE(found.toldByServer);
        const bool asked =
            c.convention == ProgramConvention::Windows && isServerProgram(c.config.program, c.convention);
        EXPECT_EQ(server.accounts.size(), asked ? 1u : 0u);
    }
}

// On Windows the server is asked as the service would run it, without -k,
// and the first file of its include tree wins; a tree printed before a
// syntax error still counts.
TEST(ServiceServer, OnWindowsTheServersOwnAnswerWins) {
    const os::ServiceConfig config{R"(C:\wamp64\bin\apache\apache2.4.2\bin\httpd.exe)",
                                   {"-k", "runservice", "-D", "SSL"},
                                   {"-d", R"(C:\wamp64\bin\apache\apache2.4.2)"},
                                   false};
    const struct {
        const char* what;
        ServerReply reply;
        std::string configFile;
        bool told;
    } cases[] = {
        {"answered",
         ranWith(false,
                 {"Included configuration files:", "  (*) C:/srv/real/httpd.conf", "    (12) C:/srv/real/x.conf"}),
         R"(C:\srv\real\httpd.conf)", true},
        {"refused after its tree",
         ranWith(true, {"Included configuration files:", "  (*) C:/srv/real/httpd.conf",
                        "AH00526: Syntax error on line 3 of C:/srv/real/httpd.conf:"}),
         R"(C:\srv\real\httpd.conf)", true},
        {"no tree", ranWith(true, {"httpd.exe: illegal option -- D"}),
         R"(C:\wamp64\bin\apache\apache2.4.2\conf\httpd.conf)", false},
        {"not run", {}, R"(C:\wamp64\bin\apache\apache2.4.2\conf\httpd.conf)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServerProgram server;
        server.accountAnswer = [&c](const FakeServerProgram::Account&) { return c.reply; };
        const ServiceServer found = serviceServer("wampapache64", config, server, ProgramConvention::Windows);
        EXPECT_EQ(found.configFile, c.configFile);
        EXPECT_EQ(found.toldByServer, c.told);
        EXPECT_EQ(found.serverRoot, R"(C:\wamp64\bin\apache\apache2.4.2)");
        ASSERT_EQ(server.accounts.size(), 1u);
        EXPECT_EQ(server.accounts[0].program, config.program);
        EXPECT_EQ(server.accounts[0].arguments,
                  (std::vector<std::string>{"-d", R"(C:\wamp64\bin\apache\apache2.4.2)", "-D", "SSL", "-n",
                                            "wampapache64", "-t", "-D", "DUMP_INCLUDES"}));
    }
}

}  // namespace
}  // namespace docroot::testing
