#include "apache/service_command.h"

#include <gtest/gtest.h>

namespace docroot {
namespace {

using os::ProgramConvention;

struct CommandCase {
    const char* label;
    ProgramConvention convention;
    std::string program;
    std::vector<std::string> arguments;
    std::string serverRoot;
    std::string configFile;
    std::string serviceName;
    std::string control;
    std::vector<std::string> passedOver;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.label; }

const CommandCase CASES[] = {
    // As WAMP registers its service: the program in the server's bin folder.
    {"WampService",
     ProgramConvention::Windows,
     R"(c:\wamp64\bin\apache\apache2.4.54\bin\httpd.exe)",
     {"-k", "runservice"},
     R"(c:\wamp64\bin\apache\apache2.4.54)",
     R"(c:\wamp64\bin\apache\apache2.4.54\conf\httpd.conf)",
     "",
     "runservice",
     {}},
    {"BinInAnyCase",
     ProgramConvention::Windows,
     R"(C:\Apache24\BIN\httpd.exe)",
     {},
     R"(C:\Apache24)",
     R"(C:\Apache24\conf\httpd.conf)",
     "",
     "",
     {}},
    {"ProgramOutsideABinFolder",
     ProgramConvention::Windows,
     R"(D:\Program Files\Apache\httpd.exe)",
     {"-k", "runservice"},
     R"(D:\Program Files\Apache)",
     R"(D:\Program Files\Apache\conf\httpd.conf)",
     "",
     "runservice",
     {}},
    {"BinAtTheRootOfADrive",
     ProgramConvention::Windows,
     R"(E:\bin\httpd.exe)",
     {},
     R"(E:\)",
     R"(E:\conf\httpd.conf)",
     "",
     "",
     {}},
    {"RelativeFileUnderTheRoot",
     ProgramConvention::Windows,
     R"(c:\wamp\bin\apache\apache2.4.9\bin\httpd.exe)",
     {"-k", "runservice", "-f", "conf/other.conf"},
     R"(c:\wamp\bin\apache\apache2.4.9)",
     R"(c:\wamp\bin\apache\apache2.4.9\conf\other.conf)",
     "",
     "runservice",
     {}},
    {"AbsoluteFileAsGiven",
     ProgramConvention::Windows,
     R"(c:\Apache24\bin\httpd.exe)",
     {"-f", "D:/sites/httpd.conf", "-k", "runservice"},
     R"(c:\Apache24)",
     "D:/sites/httpd.conf",
     "",
     "runservice",
     {}},
    {"RootAndFileGiven",
     ProgramConvention::Windows,
     R"(c:\Apache24\bin\httpd.exe)",
     {"-d", "C:/srv/apache", "-f", R"(conf\main.conf)"},
     "C:/srv/apache",
     "C:/srv/apache/conf/main.conf",
     "",
     "",
     {}},
    {"RootWithATrailingSeparator",
     ProgramConvention::Windows,
     R"(c:\Apache24\bin\httpd.exe)",
     {"-d", R"(C:\srv\)"},
     R"(C:\srv\)",
     R"(C:\srv\conf\httpd.conf)",
     "",
     "",
     {}},
    // The last of each wins; options joined to their argument, and grouped
    // flags, as the server's own option reader takes them.
    {"JoinedGroupedAndRepeated",
     ProgramConvention::Windows,
     R"(c:\Apache24\bin\httpd.exe)",
     {"-fconf/first.conf", "-nwampapache64", "-wDSSL", "-f", "conf/last.conf", "-krunservice"},
     R"(c:\Apache24)",
     R"(c:\Apache24\conf\last.conf)",
     "wampapache64",
     "runservice",
     {"-w", "-D", "SSL"}},
    // Other options reach the server's check again, in their order.
    {"OptionsPassedOver",
     ProgramConvention::Windows,
     R"(c:\Apache24\bin\httpd.exe)",
     {"-n", "wampapache", "-k", "runservice", "-D", "PHP", "-C", "Define X 1", "-e", "debug"},
     R"(c:\Apache24)",
     R"(c:\Apache24\conf\httpd.conf)",
     "wampapache",
     "runservice",
     {"-D", "PHP", "-C", "Define X 1", "-e", "debug"}},
    // The options end at the first word that is none.
    {"WordsAfterTheOptions",
     ProgramConvention::Windows,
     R"(c:\Apache24\bin\httpd.exe)",
     {"-k", "runservice", "extra", "-f", "x.conf"},
     R"(c:\Apache24)",
     R"(c:\Apache24\conf\httpd.conf)",
     "",
     "runservice",
     {"extra", "-f", "x.conf"}},
    {"PosixWithFile",
     ProgramConvention::Posix,
     "/usr/sbin/apache2",
     {"-f", "/srv/site/httpd.conf", "-k", "start"},
     "",
     "/srv/site/httpd.conf",
     "",
     "start",
     {}},
    {"PosixRootAndRelativeFile",
     ProgramConvention::Posix,
     "/opt/apache/bin/httpd",
     {"-d", "/opt/apache", "-f", "conf/httpd.conf", "-DFOREGROUND"},
     "/opt/apache",
     "/opt/apache/conf/httpd.conf",
     "",
     "",
     {"-D", "FOREGROUND"}},
    // Elsewhere the server's defaults are compiled in: not told here.
    {"PosixCompiledInDefaults",
     ProgramConvention::Posix,
     "/usr/sbin/apache2",
     {"-k", "start"},
     "",
     "",
     "",
     "start",
     {}},
    {"PosixRelativeFileWithoutRoot",
     ProgramConvention::Posix,
     "/usr/sbin/apache2",
     {"-f", "conf/httpd.conf"},
     "",
     "",
     "",
     "",
     {}},
    {"PosixRootWithoutFile",
     ProgramConvention::Posix,
     "/usr/sbin/apache2",
     {"-d", "/etc/apache2"},
     "/etc/apache2",
     "",
     "",
     "",
     {}},
};

class ServiceCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ServiceCommandTest, TellsTheServerRootAndConfigurationFile) {
    const CommandCase& c = GetParam();
    const ServiceCommand command = readServiceCommand(c.program, c.arguments, c.convention);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.serverRoot, c.serverRoot);
    EXPECT_EQ(command.configFile, c.configFile);
    EXPECT_EQ(command.serviceName, c.serviceName);
    EXPECT_EQ(command.control, c.control);
    EXPECT_EQ(command.passedOver, c.passedOver);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceCommandTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.label; });

}  // namespace
}  // namespace docroot
