// Which virtual hosts answer a request for localhost, from httpd.conf alone
// and with the server's own table of hosts.
#include "apache/localhost_hosts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docroot {
namespace {

using Lines = std::vector<std::string>;

// "taken LINE at PLACES" for each host for localhost, then "left PLACE NAME
// LINE" for each host of another site that answers localhost somewhere.
Lines chosen(const std::string& conf, const Lines& answerLines = {}) {
    const ServerAnswer answer = parseServerAnswer(answerLines);
    const ServerAnswer* given = answerLines.empty() ? nullptr : &answer;
    LineReader in = readerFromText(conf);
    const auto read = readConfigView(in, "httpd.conf", given);
    EXPECT_TRUE(read.read.read);
    const LocalhostHosts hosts = localhostHostsOf(read.view, given);
    Lines lines;
    for (const auto& host : hosts.hosts) {
        std::string line = "taken " + std::to_string(read.view.hosts[host.block].line) + " " + host.name + " at";
        for (const auto& place : host.places) {
            line += " " + place.address + ":" + std::to_string(place.port);
        }
        lines.push_back(line);
    }
    for (const auto& other : hosts.otherSites) {
        lines.push_back("left " + other.place.address + ":" + std::to_string(other.place.port) + " " + other.name +
                        " " + other.file + ":" + std::to_string(other.line));
    }
    return lines;
}

std::string host(const std::string& address, const std::string& inside) {
    return "<VirtualHost " + address + ">\n" + inside + "</VirtualHost>\n";
}

TEST(LocalhostHosts, ChoosesAsTheServerDoesFromHttpdConfAlone) {
    const struct {
        const char* what;
        std::string conf;
        Lines expected;
    } cases[] = {
        {"named localhost",  // lines 2, 5
         "Listen 80\n" + host("*:80", "ServerName localhost\n") + host("*:80", "ServerName shop.test\n"),
         {"taken 2 localhost at 127.0.0.1:80 [::1]:80"}},
        {"each loopback name, any case, with a port",
         "Listen 80\nListen 81\nListen 82\n" + host("*:80", "ServerName LOCALHOST:80\n") +
             host("*:81", "ServerName http://127.0.0.1:81\n") + host("*:82", "ServerName x.test\nServerAlias [::1]\n"),
         {"taken 4 LOCALHOST at 127.0.0.1:80 [::1]:80", "taken 7 127.0.0.1 at 127.0.0.1:81 [::1]:81",
          "taken 10 x.test at 127.0.0.1:82 [::1]:82"}},
        {"not the first on its port",
         "Listen 80\n" + host("*:80", "ServerName shop.test\n") + host("*:80", "ServerName localhost\n"),
         {"taken 5 localhost at 127.0.0.1:80 [::1]:80"}},
        {"the default host without a name of its own",
         "Listen 80\n" + host("*:80", "DocumentRoot /srv\n") + host("*:80", "ServerName shop.test\n"),
         {"taken 2  at 127.0.0.1:80 [::1]:80"}},
        {"a default host without a name takes the main server's",
         "ServerName localhost:80\nListen 80\n" + host("*:80", "DocumentRoot /srv\n"),
         {"taken 3 localhost at 127.0.0.1:80 [::1]:80"}},
        {"another site's default host is left, once a port",
         "Listen 443\n" + host("*:443", "ServerName shop.test\n") + host("*:443", "ServerName api.test\n"),
         {"left 127.0.0.1:443 shop.test httpd.conf:2"}},
        {"a second port with only another site",
         "Listen 80\nListen 8080\n" + host("*:80", "ServerName localhost\n") + host("*:8080", "ServerName api.test\n"),
         {"taken 3 localhost at 127.0.0.1:80 [::1]:80", "left 127.0.0.1:8080 api.test httpd.conf:6"}},
        {"a host on the connection's own address shuts out the *:port ones",
         "Listen 127.0.0.1:80\n" + host("*:80", "ServerName first.test\n") +
             host("127.0.0.1:80", "ServerName localhost\n"),
         {"taken 5 localhost at 127.0.0.1:80"}},
        {"[::1] alone",
         "Listen [::1]:8080\n" + host("[::1]:8080", "ServerName v6.test\n") + host("*:8080", "ServerName localhost\n"),
         {"left [::1]:8080 v6.test httpd.conf:2"}},
        {"no Listen that a request for localhost reaches",
         "Listen 192.168.1.5:80\n" + host("*:80", "ServerName localhost\n"),
         {}},
        {"wildcard addresses and every port",
         "Listen 0.0.0.0:80\nListen [::0]:81\n" + host("_default_:80", "ServerAlias local*\n") +
             host("*", "ServerName x.test\n"),
         {"taken 3  at 127.0.0.1:80", "left 127.0.0.1:81 x.test httpd.conf:6"}},
        {"without any Listen, every port a host is listed on",
         host("*:80", "ServerName localhost\n") + host("*:8443", "ServerName x.test\n"),
         {"taken 1 localhost at 127.0.0.1:80 [::1]:80", "left 127.0.0.1:8443 x.test httpd.conf:4"}},
        {"no virtual host: the main server answers", "Listen 80\nServerName localhost\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chosen(c.conf), c.expected) << c.what;
    }
}

// With the server's table, its order and names hold; the blocks tell
// whether a default host has a name of its own.
TEST(LocalhostHosts, FollowsTheServersTable) {
    const std::string conf = "Listen 80\nListen 443\n" +                     // 1-2
                             host("*:80", "DocumentRoot /srv\n") +           // 3
                             host("*:80", "ServerName localhost\n") +        // 6
                             host("*:443", "ServerName shop.test\n") +       // 9
                             host("*:443", "ServerName www.example.com\n");  // 12
    const Lines answer = {
        "Included configuration files:",
        "  (*) httpd.conf",
        "VirtualHost configuration:",
        "*:80                   is a NameVirtualHost",
        "         default server main.example (httpd.conf:3)",
        "         port 80 namevhost main.example (httpd.conf:3)",
        "         port 80 namevhost localhost (httpd.conf:6)",
        "*:443                  is a NameVirtualHost",
        "         default server shop.test (httpd.conf:9)",
        "         port 443 namevhost shop.test (httpd.conf:9)",
        "         port 443 namevhost www.example.com (httpd.conf:12)",
    };
    EXPECT_EQ(chosen(conf, answer),
              (Lines{"taken 6 localhost at 127.0.0.1:80 [::1]:80", "left 127.0.0.1:443 shop.test httpd.conf:9"}));

    // No host named localhost on 80: the default, which has no name of its own.
    Lines withoutLocalhost = answer;
    withoutLocalhost[6] = "         port 80 namevhost other.test (httpd.conf:6)";
    EXPECT_EQ(chosen(conf, withoutLocalhost),
              (Lines{"taken 3 main.example at 127.0.0.1:80 [::1]:80", "left 127.0.0.1:443 shop.test httpd.conf:9"}));
}

TEST(LocalhostHosts, MatchesAliasesAsTheServerDoes) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"local*", "localhost", true},      {"l?calhost", "localhost", true},  {"*", "localhost", true},
        {"*host*", "localhost", true},      {"LOCALHOST", "localhost", true},  {"*.localhost", "localhost", false},
        {"localhost?", "localhost", false}, {"local*t*s", "localhost", false}, {"", "localhost", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aliasMatches(c.pattern, c.name), c.matches) << c.pattern;
    }
}

}  // namespace
}  // namespace docroot
