#include "switching/hosts_config.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace docroot::testing {
namespace {

// What the tool's file is made of, read from httpd.conf alone: where
// requests for localhost land, and the rights of the main root's sections.
TEST(HostsConfig, TakesThePlacesAndRightsOfLocalhost) {
    const std::string sections =
        "DocumentRoot \"c:/wamp/www\"\n"
        "<Directory \"c:/wamp\">\n    Options FollowSymLinks\n    AllowOverride None\n    Require all denied\n"
        "</Directory>\n"
        "<Directory \"c:/wamp/www/\">\n    Options +Indexes \\\n        +Includes\n    AllowOverride All\n"
        "    Require local\n    Require ip 10.0.0.1\n</Directory>\n"
        "<Directory \"c:/wamp/www/old\">\n    AllowOverride None\n</Directory>\n"
        "<Directory ~ \"c:/wamp/.*\">\n    Require all granted\n</Directory>\n";
    const std::vector<std::string> rights{"Options FollowSymLinks", "Options +Indexes +Includes", "AllowOverride All",
                                          "Require local", "Require ip 10.0.0.1"};
    const struct {
        const char* what;
        std::string conf;
        std::vector<std::string> heads, mainHeads;
        std::vector<int> ports;
    } cases[] = {
        {"the main server alone", "Listen 8080\n", {"*:8080"}, {"*:8080"}, {8080}},
        // [::1] lands on the main server: a *:80 host of the file's takes it.
        {"an IP-based host",
         "Listen 80\n<VirtualHost 127.0.0.1:80>\n    ServerName localhost\n</VirtualHost>\n",
         {"127.0.0.1:80", "*:80"},
         {"*:80"},
         {80}},
        {"WampServer's host, and TLS on another port",
         "Listen 80\nListen 443\n<VirtualHost *:80>\n    ServerName localhost\n</VirtualHost>\n"
         "<VirtualHost _default_:443>\n    ServerName www.example.com\n    DocumentRoot \"c:/wamp/www\"\n"
         "    SSLEngine on\n</VirtualHost>\n",
         {"*:80"},
         {},
         {80}},
        {"another site's port",
         "Listen 127.0.0.1:80\nListen 127.0.0.1:81\n<VirtualHost *:81>\n    ServerName api.test\n"
         "    DocumentRoot \"c:/sites/api\"\n</VirtualHost>\n",
         {"*:80"},
         {"*:80"},
         {80}},
    };
    for (const auto& c : cases) {
        ScopedTempDir dir;
        const std::string conf = (dir.path / "httpd.conf").string();
        writeFile(conf, c.conf + sections);
        const HostsBasis basis = readHostsBasis(conf, conf, nullptr);
        ASSERT_TRUE(basis.read.read) << c.what;
        EXPECT_EQ(basis.heads, c.heads) << c.what;
        EXPECT_EQ(basis.mainHeads, c.mainHeads) << c.what;
        EXPECT_EQ(basis.ports, c.ports) << c.what;
        EXPECT_EQ(basis.rights, rights) << c.what;
    }
}

// A name that another site has, or one of its aliases matches, is found
// with the site; the main server's too.
TEST(HostsConfig, FindsTheSiteANameBelongsTo) {
    ScopedTempDir dir;
    const std::string conf = (dir.path / "httpd.conf").string();
    writeFile(conf, "ServerName main.localhost:80\nListen 80\nDocumentRoot \"c:/wamp/www\"\n"
                    "<VirtualHost *:80>\n    ServerName localhost\n</VirtualHost>\n"
                    "<VirtualHost *:80>\n    ServerName shop.test\n    ServerAlias *.shop.localhost blog.localhost\n"
                    "</VirtualHost>\n");
    const HostsBasis basis = readHostsBasis(conf, conf, nullptr);
    const auto taken = [&basis](const std::string& name) {
        const auto site = takenHostName(basis, {"free.localhost", name});
        return site ? site->first + " " + site->second.site + " " + std::to_string(site->second.line) : "";
    };
    EXPECT_EQ(taken("blog.localhost"), "blog.localhost shop.test 7");
    EXPECT_EQ(taken("a.shop.localhost"), "a.shop.localhost shop.test 7");
    EXPECT_EQ(taken("MAIN.localhost"), "MAIN.localhost main.localhost 0");
    EXPECT_EQ(taken("shop.localhost"), "");
}

}  // namespace
}  // namespace docroot::testing
