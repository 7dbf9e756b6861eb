// The main DocumentRoot as httpd.conf alone gives it, and the error log the
// restart reads after a start that failed.
#include <gtest/gtest.h>

#include "apache/config_view.h"
#include "support/test_support.h"
#include "switching/restart.h"

namespace docroot {
namespace {

TEST(MainDocumentRoot, ReadsTheDirectiveAsTheServerDoes) {
    const struct {
        const char* what;
        std::string conf;
        std::optional<std::string> expected;
    } cases[] = {
        {"quoted", "DocumentRoot \"c:/wamp/www/\"\n", "c:/wamp/www/"},
        {"unquoted, CR LF", "DocumentRoot /srv/www\r\n", "/srv/www"},
        {"indented, other case, a comment after it", "  \tdocumentroot  \"/srv/a b\" # here\n", "/srv/a b"},
        {"escapes inside quotes", "DocumentRoot \"C:\\\\\"\nDocumentRoot \"c:\\www\\\\x\\\"y\"\n", "c:\\www\\x\"y"},
        {"single quotes", "DocumentRoot '/srv/it''s'\n", "/srv/it"},
        {"the last one counts", "DocumentRoot /a\nDocumentRoot /b\n", "/b"},
        {"not inside a virtual host",
         "DocumentRoot /main\n<VirtualHost *:80>\n  DocumentRoot /host\n</VirtualHost>\n<virtualhost *:81>\n"
         "DocumentRoot /other\n</virtualhost>\n",
         "/main"},
        {"after a virtual host", "<VirtualHost *:80>\nDocumentRoot /host\n</VirtualHost>\nDocumentRoot /main\n",
         "/main"},
        {"defined names",
         "Define INSTALL_DIR \"c:/wamp64\"\nDefine WWW ${INSTALL_DIR}/www\nDocumentRoot \"${WWW}/shop${UNDEFINED}\"\n",
         "c:/wamp64/www/shop${UNDEFINED}"},
        {"a name defined only later", "DocumentRoot \"${ROOT}\"\nDefine ROOT /srv\n", "${ROOT}"},
        {"an unclosed name", "Define A /a\nDocumentRoot \"${A}/${A\"\n", "/a/${A"},
        {"commented out", "#DocumentRoot /old\n# DocumentRoot /older\n", std::nullopt},
        {"a longer directive name", "DocumentRootX /x\n", std::nullopt},
        {"none", "ServerRoot /srv\n", std::nullopt},
    };
    for (const auto& c : cases) {
        LineReader in = readerFromText(c.conf);
        const ConfigViewOutcome read = readConfigView(in, "httpd.conf", nullptr);
        EXPECT_TRUE(read.read.read);
        EXPECT_EQ(mainDocumentRoot(read.view, nullptr), c.expected) << c.what;
    }
}

#ifndef _WIN32
// The main server's ErrorLog, resolved as the server takes a relative path.
TEST(ErrorLogOf, FindsTheMainServersErrorLogUnderItsRoot) {
    testing::ScopedTempDir temp;
    const std::string conf = (temp.path / "srv" / "conf" / "httpd.conf").string();
    std::filesystem::create_directories(temp.path / "srv" / "conf");
    const std::string above = (temp.path / "srv").string();
    const struct {
        const char* what;
        std::string conf;
        std::string serverRoot;  // as the service's command line gives it
        std::string errorLog;
    } cases[] = {
        {"absolute", "ErrorLog \"/var/log/a.log\"\n", "", "/var/log/a.log"},
        {"under ServerRoot, from a definition",
         "Define SRVROOT \"/opt/apache\"\nServerRoot \"${SRVROOT}\"\nErrorLog \"logs/apache_error.log\"\n", "/ignored",
         "/opt/apache/logs/apache_error.log"},
        {"the last outside virtual hosts",
         "ErrorLog /a.log\n<VirtualHost *:80>\nErrorLog /host.log\n</VirtualHost>\nErrorLog /b.log\n", "", "/b.log"},
        {"none: the server's own default", "ServerRoot /opt/apache\n", "", "/opt/apache/logs/error.log"},
        {"under the command line's root", "ErrorLog logs/x.log\n", "/srv/root", "/srv/root/logs/x.log"},
        {"under the folder above conf/", "ErrorLog logs/x.log\n", "", above + "/logs/x.log"},
        {"a pipe", "ErrorLog \"|bin/rotatelogs.exe logs/error.%Y.log 86400\"\n", "", ""},
        {"the system's log", "ErrorLog syslog:local7\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(conf, c.conf);
        EXPECT_EQ(errorLogOf(conf, c.serverRoot), c.errorLog);
    }
    EXPECT_EQ(errorLogOf((temp.path / "missing.conf").string(), "/srv"), "");
}
#endif

}  // namespace
}  // namespace docroot
