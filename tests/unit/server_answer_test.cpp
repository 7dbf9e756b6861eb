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

// A refusal as the user sees it: the errors first, and the user's files
// named where the server named the tool's copies, with their own lines.
TEST(RefusalLines, PutsErrorsFirstAndNamesTheUsersFiles) {
    const std::vector<StandInFile> standIns = {
        {"/data/httpd-temp.cfg", "/etc/apache/httpd.conf", {}},
        {"/data/httpd-vhost-1.cfg", "/etc/apache/extra/vhosts.conf", {}},
        // Line 4 of httpd.conf is an Include of three files, lines 4 to 6 of the copy.
        {"/data/httpd-check-1.cfg", "/etc/apache/httpd.conf", {{4, 4, 3}}},
    };
    const struct {
        const char* what;
        Lines output;
        Lines shown;
    } cases[] = {
        {"warnings after the error, the tree left out",
         {"Included configuration files:", "  (*) /data/httpd-temp.cfg", "AH00112: Warning: DocumentRoot [/x] does not exist",
          "AH00526: Syntax error on line 12 of /data/httpd-temp.cfg:", "DocumentRoot '/gone' is not a directory, or is not readable"},
         {"AH00526: Syntax error on line 12 of /etc/apache/httpd.conf:",
          "DocumentRoot '/gone' is not a directory, or is not readable",
          "AH00112: Warning: DocumentRoot [/x] does not exist"}},
        {"an error in an included file, nested, on one line",
         {"apache2: Syntax error on line 9 of /data/httpd-check-1.cfg: Syntax error on line 3 of "
          "/data/httpd-vhost-1.cfg: Invalid command 'Bogus'"},
         {"apache2: Syntax error on line 7 of /etc/apache/httpd.conf: Syntax error on line 3 of "
          "/etc/apache/extra/vhosts.conf: Invalid command 'Bogus'"}},
        {"a line of the copy's expanded Include; a path spelt the Windows way",
         {"AH00526: Syntax error on line 5 of \\DATA\\httpd-check-1.cfg:", "Bad"},
         {"AH00526: Syntax error on line 4 of /etc/apache/httpd.conf:", "Bad"}},
        {"a longer name that begins like a stand-in stays",
         {"AH00526: Syntax error on line 2 of /data/httpd-temp.cfg.bak:", "Bad"},
         {"AH00526: Syntax error on line 2 of /data/httpd-temp.cfg.bak:", "Bad"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalLines(c.output, standIns), c.shown) << c.what;
    }
}

TEST(MissingRootWarnings, NamesOnlyTheFolderAskedFor) {
    const Lines output = {"AH00112: Warning: DocumentRoot [C:/wamp64/www/shop] does not exist",
                          "AH00112: Warning: DocumentRoot [/srv/other] does not exist", "Syntax OK"};
    EXPECT_EQ(missingRootWarnings(output, "c:\\wamp64\\www\\shop\\"), Lines{output[0]});
    EXPECT_TRUE(missingRootWarnings(output, "/srv/shop").empty());
}

}  // namespace
}  // namespace docroot::testing
