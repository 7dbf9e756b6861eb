// The server's answer to `-t -D DUMP_VHOSTS -D DUMP_INCLUDES`, in the
// shapes Apache 2.4 prints (standard output and error on one pipe).
#include "apache/server_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docroot::testing {
namespace {

using Lines = std::vector<std::string>;

// One line per host, so that a table can name what it expects.
std::string describe(const VirtualHost& host) {
    std::string text =
        host.address + ":" + (host.port == ANY_PORT ? "*" : std::to_string(host.port)) + " " + host.serverName;
    for (const auto& alias : host.aliases) {
        text += " +" + alias;
    }
    return text + (host.isDefault ? " default" : "") + " @" + host.file + ":" + std::to_string(host.line);
}

Lines describe(const std::vector<VirtualHost>& hosts) {
    Lines lines;
    for (const auto& host : hosts) {
        lines.push_back(describe(host));
    }
    return lines;
}

Lines describe(const std::vector<IncludedFile>& files) {
    Lines lines;
    for (const auto& file : files) {
        lines.push_back(file.path + " <- " + file.includedBy + ":" + std::to_string(file.includeLine));
    }
    return lines;
}

const Lines ONE_HOST = {
    "Included configuration files:",
    "  (*) /tmp/m/a/conf/httpd.conf",
    "    (10) /tmp/m/a/conf/extra/httpd-vhosts.conf",
    "VirtualHost configuration:",
    "*:18080                localhost (/tmp/m/a/conf/extra/httpd-vhosts.conf:3)",
};

// localhost second on its port, a host without a ServerName (it shows the
// main server's) and a wildcard alias.
const Lines NAME_BASED = {
    "Included configuration files:",
    "  (*) /tmp/m/b/conf/httpd.conf",
    "    (9) /tmp/m/b/conf/extra/httpd-vhosts.conf",
    "VirtualHost configuration:",
    "*:18081                is a NameVirtualHost",
    "         default server first.test (/tmp/m/b/conf/extra/httpd-vhosts.conf:1)",
    "         port 18081 namevhost first.test (/tmp/m/b/conf/extra/httpd-vhosts.conf:1)",
    "                 alias www.first.test",
    "                 alias first.local",
    "         port 18081 namevhost LocalHost (/tmp/m/b/conf/extra/httpd-vhosts.conf:7)",
    "                 alias 127.0.0.1",
    "                 alias www.localhost",
    "         port 18081 namevhost 127.0.0.1 (/tmp/m/b/conf/extra/httpd-vhosts.conf:12)",
    "         port 18081 namevhost third.test (/tmp/m/b/conf/extra/httpd-vhosts.conf:15)",
    "                 alias extra.third",
    "                 wild alias *.third.test",
};

// Specific addresses, one host on two addresses, "*" without a port.
const Lines ADDRESSES = {
    "Included configuration files:",
    "  (*) /tmp/m/d/conf/httpd.conf",
    "    (10) /tmp/m/d/conf/extra/httpd-vhosts.conf",
    "VirtualHost configuration:",
    "[::1]:18085            both.test (/tmp/m/d/conf/extra/httpd-vhosts.conf:13)",
    "127.0.0.1:18084        localhost (/tmp/m/d/conf/extra/httpd-vhosts.conf:1)",
    "127.0.0.1:18085        both.test (/tmp/m/d/conf/extra/httpd-vhosts.conf:13)",
    "*:18084                is a NameVirtualHost",
    "         default server star.test (/tmp/m/d/conf/extra/httpd-vhosts.conf:5)",
    "         port 18084 namevhost star.test (/tmp/m/d/conf/extra/httpd-vhosts.conf:5)",
    "         port 18084 namevhost localhost (/tmp/m/d/conf/extra/httpd-vhosts.conf:9)",
    "*:*                    anyport.test (/tmp/m/d/conf/extra/httpd-vhosts.conf:17)",
    "*:18085                dflt.test (/tmp/m/d/conf/extra/httpd-vhosts.conf:21)",
};

// Nested and globbed includes under a path with spaces; the server's
// warnings come between the two dumps.
const Lines NESTED = {
    "Included configuration files:",
    "  (*) /tmp/m/f/my root/conf/httpd.conf",
    "    (15) /tmp/m/f/my root/conf/extra/level one.conf",
    "      (2) /tmp/m/f/my root/conf/extra/level two.conf",
    "    (16) /tmp/m/f/my root/conf/extra/sites/a.conf",
    "    (16) /tmp/m/f/my root/conf/extra/sites/b.conf",
    "    (18) /tmp/m/f/my root/conf/extra/empty.conf",
    "AH00112: Warning: DocumentRoot [/nonexistent/x] does not exist",
    "AH00558: apache2: Could not reliably determine the server's fully qualified domain name, using 127.0.0.1. "
    "Set the 'ServerName' directive globally to suppress this message",
    "VirtualHost configuration:",
    "*:18090                is a NameVirtualHost",
    "         default server inmain.test (/tmp/m/f/my root/conf/httpd.conf:11)",
    "         port 18090 namevhost inmain.test (/tmp/m/f/my root/conf/httpd.conf:11)",
    "         port 18090 namevhost localhost (/tmp/m/f/my root/conf/extra/level two.conf:2)",
    "         port 18090 namevhost a.test (/tmp/m/f/my root/conf/extra/sites/a.conf:1)",
};

const Lines WINDOWS = {
    "Included configuration files:",
    "  (*) C:/wamp64/bin/apache/apache2.4.54/conf/httpd.conf",
    "    (554) C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf",
    "      (3) D:/My Sites/vhosts (old).conf",
    "VirtualHost configuration:",
    "*:80                   is a NameVirtualHost",
    "         default server localhost (C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf:22)",
    "         port 80 namevhost localhost (C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf:22)",
    "         port 80 namevhost shop.test (D:/My Sites/vhosts (old).conf:1)",
    "                 alias www.shop.test",
    "[::1]:8080             localhost (C:/Program Files/Apache24/conf/httpd.conf:600)",
};

// A syntax error: the tree of what was read, no host table.
const Lines REFUSED = {
    "Included configuration files:",
    "  (*) /tmp/m/g/my root/conf/httpd.conf",
    "    (15) /tmp/m/g/my root/conf/extra/level one.conf",
    "AH00526: Syntax error on line 5 of /tmp/m/g/my root/conf/extra/level one.conf:",
    "Invalid command 'Bogus', perhaps misspelled or defined by a module not included in the server configuration",
};

TEST(ServerAnswer, ListsTheIncludedFilesWithTheirIncludeDirective) {
    const struct {
        const char* name;
        Lines output;
        Lines files;
    } cases[] = {
        {"one host",
         ONE_HOST,
         {"/tmp/m/a/conf/httpd.conf <- :0", "/tmp/m/a/conf/extra/httpd-vhosts.conf <- /tmp/m/a/conf/httpd.conf:10"}},
        {"nested",
         NESTED,
         {"/tmp/m/f/my root/conf/httpd.conf <- :0",
          "/tmp/m/f/my root/conf/extra/level one.conf <- /tmp/m/f/my root/conf/httpd.conf:15",
          "/tmp/m/f/my root/conf/extra/level two.conf <- /tmp/m/f/my root/conf/extra/level one.conf:2",
          "/tmp/m/f/my root/conf/extra/sites/a.conf <- /tmp/m/f/my root/conf/httpd.conf:16",
          "/tmp/m/f/my root/conf/extra/sites/b.conf <- /tmp/m/f/my root/conf/httpd.conf:16",
          "/tmp/m/f/my root/conf/extra/empty.conf <- /tmp/m/f/my root/conf/httpd.conf:18"}},
        {"windows",
         WINDOWS,
         {"C:/wamp64/bin/apache/apache2.4.54/conf/httpd.conf <- :0",
          "C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf <- "
          "C:/wamp64/bin/apache/apache2.4.54/conf/httpd.conf:554",
          "D:/My Sites/vhosts (old).conf <- C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf:3"}},
        {"refused",
         REFUSED,
         {"/tmp/m/g/my root/conf/httpd.conf <- :0",
          "/tmp/m/g/my root/conf/extra/level one.conf <- /tmp/m/g/my root/conf/httpd.conf:15"}},
        {"no dump", {"AH00526: Syntax error on line 1 of /x.conf:", "  (3) /not/a/tree/line"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(parseServerAnswer(c.output).includedFiles), c.files) << c.name;
    }
}

TEST(ServerAnswer, ListsEachVirtualHostWithItsPlace) {
    const struct {
        const char* name;
        Lines output;
        Lines hosts;
    } cases[] = {
        {"one host", ONE_HOST, {"*:18080 localhost default @/tmp/m/a/conf/extra/httpd-vhosts.conf:3"}},
        {"name based",
         NAME_BASED,
         {"*:18081 first.test +www.first.test +first.local default @/tmp/m/b/conf/extra/httpd-vhosts.conf:1",
          "*:18081 LocalHost +127.0.0.1 +www.localhost @/tmp/m/b/conf/extra/httpd-vhosts.conf:7",
          "*:18081 127.0.0.1 @/tmp/m/b/conf/extra/httpd-vhosts.conf:12",
          "*:18081 third.test +extra.third +*.third.test @/tmp/m/b/conf/extra/httpd-vhosts.conf:15"}},
        {"addresses",
         ADDRESSES,
         {"[::1]:18085 both.test default @/tmp/m/d/conf/extra/httpd-vhosts.conf:13",
          "127.0.0.1:18084 localhost default @/tmp/m/d/conf/extra/httpd-vhosts.conf:1",
          "127.0.0.1:18085 both.test default @/tmp/m/d/conf/extra/httpd-vhosts.conf:13",
          "*:18084 star.test default @/tmp/m/d/conf/extra/httpd-vhosts.conf:5",
          "*:18084 localhost @/tmp/m/d/conf/extra/httpd-vhosts.conf:9",
          "*:* anyport.test default @/tmp/m/d/conf/extra/httpd-vhosts.conf:17",
          "*:18085 dflt.test default @/tmp/m/d/conf/extra/httpd-vhosts.conf:21"}},
        {"windows",
         WINDOWS,
         {"*:80 localhost default @C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf:22",
          "*:80 shop.test +www.shop.test @D:/My Sites/vhosts (old).conf:1",
          "[::1]:8080 localhost default @C:/Program Files/Apache24/conf/httpd.conf:600"}},
        {"refused", REFUSED, {}},
        // Lines that only look like the table's are passed over, and an alias
        // never lands on a host it does not follow.
        {"damaged",
         {"VirtualHost configuration:", "*:80                localhost (no place)",
          "*:80                localhost (/x.conf:)", "AH00112: Warning: DocumentRoot [/x] does not exist",
          "                 alias stray.test", "*:80                is a NameVirtualHost",
          "         port 80 namevhost b.test (/x.conf:7)", "         port 80 namevhost a.test (/x.conf:two)",
          "                 alias lost.test"},
         {"*:80 b.test @/x.conf:7"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(parseServerAnswer(c.output).virtualHosts), c.hosts) << c.name;
    }
}

TEST(ServerAnswer, PicksTheHostsThatAnswerLocalhost) {
    const struct {
        const char* name;
        Lines output;
        int port;
        Lines hosts;
    } cases[] = {
        {"one host", ONE_HOST, 18080, {"@/tmp/m/a/conf/extra/httpd-vhosts.conf:3"}},
        {"another port: the main server", ONE_HOST, 8080, {}},
        {"by name, not the first", NAME_BASED, 18081, {"@/tmp/m/b/conf/extra/httpd-vhosts.conf:7"}},
        // 127.0.0.1:18084 shuts out the *:18084 hosts; [::1] falls to them.
        {"specific address first",
         ADDRESSES,
         18084,
         {"@/tmp/m/d/conf/extra/httpd-vhosts.conf:1", "@/tmp/m/d/conf/extra/httpd-vhosts.conf:9"}},
        {"one host on two addresses", ADDRESSES, 18085, {"@/tmp/m/d/conf/extra/httpd-vhosts.conf:13"}},
        {"every port", ADDRESSES, 9999, {"@/tmp/m/d/conf/extra/httpd-vhosts.conf:17"}},
        {"nested", NESTED, 18090, {"@/tmp/m/f/my root/conf/extra/level two.conf:2"}},
        {"windows, the default is localhost",
         WINDOWS,
         80,
         {"@C:/wamp64/bin/apache/apache2.4.54/conf/extra/httpd-vhosts.conf:22"}},
        {"windows, only [::1]", WINDOWS, 8080, {"@C:/Program Files/Apache24/conf/httpd.conf:600"}},
    };
    for (const auto& c : cases) {
        Lines places;
        for (const auto& host : localhostHostsOnPort(parseServerAnswer(c.output), c.port)) {
            places.push_back("@" + host.file + ":" + std::to_string(host.line));
        }
        EXPECT_EQ(places, c.hosts) << c.name;
    }
}

// Host names as the server compares them: without case, a port in
// ServerName already dropped by the dump, '*' and '?' only in aliases; the
// first match in the server's order wins, else the default.
TEST(ServerAnswer, MatchesLocalhostAsTheServerDoes) {
    const auto hostWith = [](const std::string& name, const std::string& alias) {
        Lines output{"VirtualHost configuration:", "*:80                   is a NameVirtualHost",
                     "         default server other.test (/d.conf:1)",
                     "         port 80 namevhost other.test (/d.conf:1)",
                     "         port 80 namevhost " + name + " (/h.conf:5)"};
        if (!alias.empty()) {
            output.push_back("                 wild alias " + alias);
        }
        output.push_back("         port 80 namevhost localhost (/later.conf:9)");
        return output;
    };
    const struct {
        std::string name;
        std::string alias;
        std::string answering;
    } cases[] = {
        {"LOCALHOST", "", "/h.conf"},
        {"x.test", "local*", "/h.conf"},
        {"x.test", "l?calhost", "/h.conf"},
        {"x.test", "*", "/h.conf"},
        {"x.test", "*host*", "/h.conf"},
        {"x.test", "*.localhost", "/later.conf"},
        {"x.test", "localhost?", "/later.conf"},
        {"localhos", "", "/later.conf"},
        {"x.test", "local*t*s", "/later.conf"},
    };
    for (const auto& c : cases) {
        const auto hosts = localhostHostsOnPort(parseServerAnswer(hostWith(c.name, c.alias)), 80);
        ASSERT_EQ(hosts.size(), 1u) << c.name << " " << c.alias;
        EXPECT_EQ(hosts[0].file, c.answering) << c.name << " " << c.alias;
    }
    const Lines noName{"VirtualHost configuration:", "*:80                   is a NameVirtualHost",
                       "         default server other.test (/d.conf:1)",
                       "         port 80 namevhost other.test (/d.conf:1)",
                       "         port 80 namevhost shop.test (/h.conf:5)"};
    const auto hosts = localhostHostsOnPort(parseServerAnswer(noName), 80);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].file, "/d.conf");
}

TEST(ServerAnswer, CollectsTheLocalhostHostsOfEveryListedPort) {
    const Lines twoPorts = {
        "VirtualHost configuration:",
        "*:18082                localhost (/c.conf:1)",
        "*:18083                is a NameVirtualHost",
        "         default server other.test (/c.conf:5)",
        "         port 18083 namevhost other.test (/c.conf:5)",
        "         port 18083 namevhost localhost (/c.conf:9)",
        "                 alias 127.0.0.1",
        "127.0.0.1:*            ipany.test (/c.conf:13)",
        "[::1]:18083            v6.test (/c.conf:17)",
    };
    Lines places;
    for (const auto& host : localhostHosts(parseServerAnswer(twoPorts))) {
        places.push_back(describe(host));
    }
    // ANY_PORT: 127.0.0.1:* for any port without a host of 127.0.0.1's own.
    EXPECT_EQ(places, (Lines{"127.0.0.1:* ipany.test default @/c.conf:13", "*:18082 localhost default @/c.conf:1",
                             "[::1]:18083 v6.test default @/c.conf:17"}));
    EXPECT_TRUE(localhostHosts(parseServerAnswer(REFUSED)).empty());
}

}  // namespace
}  // namespace docroot::testing
