// The sites beside the project, against a real Apache: Apache's own HTTPS
// host follows the main root over real TLS, hosts that mod_macro makes are
// followed on their Use line or the switch is refused, a main root in an
// included file is named, and a configuration whose main server has no
// DocumentRoot follows its host for localhost.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/apache_layouts.h"
#include "text/text.h"

namespace docroot::testing {
namespace {

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// httpd.conf of the layout with `old` replaced by `now`, once.
void replaceInConf(const ApacheLayout& layout, const std::string& old, const std::string& now) {
    std::string conf = readFile(layout.conf);
    const auto at = conf.find(old);
    ASSERT_NE(at, std::string::npos) << conf;
    writeFile(layout.conf, conf.replace(at, old.size(), now));
}

// The body of https://127.0.0.1:`port``path`, the certificate not checked;
// "" where there is no answer.
std::string httpsGet(int port, const std::string& path, const fs::path& scratch) {
    const fs::path out = scratch / "https.txt";
    const int status = runCommand({"/usr/bin/curl", "-sk", "--max-time", "10", "-o", out.string(),
                                   "https://127.0.0.1:" + std::to_string(port) + path},
                                  {}, std::chrono::seconds(15));
    return status == 0 && fs::exists(out) ? readFile(out) : std::string();
}

// Apache's own httpd-ssl.conf, cut to what runs here: the default host of
// its port, a placeholder name, the main DocumentRoot and a cgi-bin section
// of its own.
TEST(SitesBesideTest, ApachesOwnHttpsHostFollowsTheMainRoot) {
    const ServedLayout served(ApacheLayoutKind::Apache24Default);
    const ApacheLayout& layout = served.layout;
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    const fs::path extra = layout.serverRoot / "conf" / "extra";
    fs::create_directories(extra);
    const fs::path key = extra / "server.key";
    const fs::path cert = extra / "server.crt";
    ASSERT_EQ(runCommand({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                          "-days", "2", "-keyout", key.string(), "-out", cert.string()},
                         {}, std::chrono::seconds(60)),
              0);
    const int port = freeLocalPort();
    const fs::path ssl = extra / "httpd-ssl.conf";
    const std::string sslText = "Listen 127.0.0.1:" + std::to_string(port) +
                                "\n"
                                "<VirtualHost _default_:" +
                                std::to_string(port) +
                                ">\n"
                                "DocumentRoot \"${SRVROOT}/htdocs\"\n"
                                "ServerName www.example.com:" +
                                std::to_string(port) +
                                "\n"
                                "SSLEngine on\n"
                                "SSLCertificateFile \"" +
                                cert.string() + "\"\nSSLCertificateKeyFile \"" + key.string() +
                                "\"\n"
                                "<Directory \"${SRVROOT}/cgi-bin\">\n"
                                "    SSLOptions +StdEnvVars\n"
                                "</Directory>\n"
                                "</VirtualHost>\n";
    writeFile(ssl, sslText);
    writeFile(layout.conf, readFile(layout.conf) +
                               "LoadModule ssl_module modules/mod_ssl.so\n"
                               "LoadModule socache_shmcb_module modules/mod_socache_shmcb.so\n"
                               "Include conf/extra/httpd-ssl.conf\n");
    const std::string confBefore = readFile(layout.conf);
    ASSERT_EQ(runWithArguments(served.work, {"restart"}, env).status, 0) << served.failureContext();
    ASSERT_EQ(httpsGet(port, "/", served.temp.path), pageOf(layout.initialRoot)) << served.failureContext();

    const auto switched = runWithArguments(served.work, {"switch", "Project B"}, env);
    EXPECT_EQ(switched.status, 0) << switched.out << switched.err << served.failureContext();
    EXPECT_NE(switched.out.find("The virtual host for localhost in " + ssl.string() + " points there too.\n"),
              std::string::npos)
        << switched.out;
    EXPECT_EQ(httpsGet(port, "/", served.temp.path), pageOf(layout.projectB)) << served.failureContext();
    EXPECT_EQ(httpsGet(port, "/hello", served.temp.path), pageOf(layout.projectB)) << served.failureContext();
    // Its own cgi-bin section stays.
    EXPECT_NE(readFile(ssl).find("<Directory \"${SRVROOT}/cgi-bin\">\n    SSLOptions"), std::string::npos);
    const auto status = runWithArguments(served.work, {"status"}, env);
    const std::string hostLine =
        "Virtual host for localhost in " + ssl.string() + ":2 (_default_:" + std::to_string(port) + ", www.example.com";
    const auto shown = status.out.find(hostLine);
    ASSERT_NE(shown, std::string::npos) << status.out;
    EXPECT_NE(status.out.find("): Project B (", shown), std::string::npos) << status.out;

    // The way back restores every byte.
    ASSERT_EQ(runWithArguments(served.work, {"undo"}, env).status, 0) << served.failureContext();
    EXPECT_EQ(readFile(ssl), sslText);
    EXPECT_EQ(readFile(layout.conf), confBefore);
    EXPECT_EQ(httpsGet(port, "/", served.temp.path), pageOf(layout.initialRoot)) << served.failureContext();
}

// The localhost host made by a macro: its Use line's argument follows; one
// whose root the macro builds refuses the switch, and nothing changes.
TEST(SitesBesideTest, AHostAMacroMakesFollowsOnItsUseLineOrRefusesTheSwitch) {
    const ServedLayout served(ApacheLayoutKind::Apache24Default);
    const ApacheLayout& layout = served.layout;
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    const std::string port = std::to_string(layout.port);
    // The projects' parent folder opened once, outside the macro.
    const std::string macro =
        "LoadModule macro_module modules/mod_macro.so\n"
        "<Directory " +
        quoted(layout.projectA.parent_path()) +
        ">\n"
        "    AllowOverride All\n"
        "    Require all granted\n"
        "</Directory>\n"
        "<Macro Site $name $dir>\n"
        "<VirtualHost *:" +
        port +
        ">\n"
        "    ServerName $name\n"
        "    DocumentRoot \"$dir\"\n"
        "</VirtualHost>\n"
        "</Macro>\n";
    const std::string use = "Use Site localhost " + quoted(layout.projectA) + "\n";
    const std::string withMacro = readFile(layout.conf) + macro + use + "Use Site other.test /tmp\n";
    writeFile(layout.conf, withMacro);
    // The Use of localhost's host is the last line but one.
    const int useLine = static_cast<int>(std::count(withMacro.begin(), withMacro.end(), '\n')) - 1;
    ASSERT_EQ(runWithArguments(served.work, {"restart"}, env).status, 0) << served.failureContext();
    ASSERT_EQ(served.get("/").body, pageOf(layout.projectA)) << served.failureContext();

    const auto status = runWithArguments(served.work, {"status"}, env);
    EXPECT_NE(status.out.find("Virtual host for localhost in " + layout.conf.string() + ":" + std::to_string(useLine) +
                              " (*:" + port + ", localhost): Project A"),
              std::string::npos)
        << status.out;

    const auto switched = runWithArguments(served.work, {"switch", "Project B"}, env);
    EXPECT_EQ(switched.status, 0) << switched.out << switched.err << served.failureContext();
    EXPECT_NE(readFile(layout.conf).find("Use Site localhost " + quoted(layout.projectB) + "\n"), std::string::npos)
        << readFile(layout.conf);
    EXPECT_NE(readFile(layout.conf).find("Use Site other.test /tmp\n"), std::string::npos);
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();

    // The root written inside the macro: no Use line to change.
    std::string conf = readFile(layout.conf);
    const std::string built = "    DocumentRoot \"$dir\"\n";
    conf.replace(conf.find(built), built.size(),
                 "    DocumentRoot \"" + layout.projectB.parent_path().string() + "/$dir\"\n");
    const std::string useNow = "Use Site localhost " + quoted(layout.projectB);
    conf.replace(conf.find(useNow), useNow.size(),
                 "Use Site localhost \"" + layout.projectB.filename().string() + "\"");
    writeFile(layout.conf, conf);
    const auto refused = runWithArguments(served.work, {"switch", "Project A"}, env);
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("A virtual host for localhost that a macro makes cannot follow the project, so nothing "
                                "was changed:\n  " +
                                    layout.conf.string() + ":" + std::to_string(useLine) + ": Use Site localhost",
                                0),
              0u)
        << refused.err;
    EXPECT_NE(refused.err.find("Its DocumentRoot is written inside the macro"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(layout.conf), conf);
}

// The main DocumentRoot in an included file is named after the switch; a
// configuration without one follows its host for localhost, and one that
// has neither is refused with what it lacks.
TEST(SitesBesideTest, TheMainRootsFileIsNamedAndAConfigurationWithoutOneFollowsItsHost) {
    const ServedLayout served(ApacheLayoutKind::Apache24Default);
    const ApacheLayout& layout = served.layout;
    const std::vector<std::string> env{"DBUS_SYSTEM_BUS_ADDRESS=" + served.bus.address};
    const fs::path rootFile = layout.serverRoot / "conf" / "httpd-root.conf";
    writeFile(rootFile, "DocumentRoot \"${SRVROOT}/htdocs\"\n");
    replaceInConf(layout, "DocumentRoot \"${SRVROOT}/htdocs\"\n", "Include conf/httpd-root.conf\n");

    auto switched = runWithArguments(served.work, {"switch", "Project A"}, env);
    EXPECT_EQ(switched.status, 0) << switched.err << served.failureContext();
    EXPECT_NE(switched.out.find("\nThe main server's document root in " + rootFile.string() + " follows too.\n"),
              std::string::npos)
        << switched.out;
    EXPECT_EQ(switched.out.find("points there too"), std::string::npos) << switched.out;
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectA)) << served.failureContext();

    // Debian's layout: the default host holds the DocumentRoot.
    const std::string port = std::to_string(layout.port);
    writeFile(rootFile,
              "<VirtualHost *:" + port + ">\n    DocumentRoot " + quoted(layout.projectA) + "\n</VirtualHost>\n");
    ASSERT_EQ(runWithArguments(served.work, {"restart"}, env).status, 0) << served.failureContext();
    EXPECT_EQ(runWithArguments(served.work, {"current"}, env).out, "Project A\n");
    switched = runWithArguments(served.work, {"switch", "Project B"}, env);
    EXPECT_EQ(switched.status, 0) << switched.err << served.failureContext();
    EXPECT_NE(switched.out.find("\nSwitched: Project A -> Project B\nThe virtual host for localhost in " +
                                rootFile.string() + " points there too.\n"),
              std::string::npos)
        << switched.out;
    EXPECT_EQ(served.get("/").body, pageOf(layout.projectB)) << served.failureContext();

    // Neither: the host serves another site.
    writeFile(rootFile, "<VirtualHost *:" + port + ">\n    ServerName other.test\n    DocumentRoot " +
                            quoted(layout.projectB) + "\n</VirtualHost>\n");
    const auto stored = runWithArguments(served.work, {"location", layout.conf.string()}, env);
    EXPECT_EQ(stored.status, 1);
    EXPECT_EQ(stored.err,
              "The file specified is not a valid httpd.conf. Please try again.\n"
              "The main server has no DocumentRoot, and no virtual host answers localhost.\n");
    const auto refused = runWithArguments(served.work, {"switch", "Project A"}, env);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("The stored httpd.conf has nothing a switch could point at: " + layout.conf.string() +
                                    "\nThe main server has no DocumentRoot",
                                0),
              0u)
        << refused.err;
}

}  // namespace
}  // namespace docroot::testing
