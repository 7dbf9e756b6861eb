// What the location check and the status read of a configuration: the main
// server's DocumentRoot as the server takes it, the hosts' roots, the
// addresses it listens on.
#include "apache/config_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace docroot {
namespace {

using Lines = std::vector<std::string>;

Lines viewOf(const std::string& conf, const ServerAnswer* answer = nullptr) {
    LineReader in = readerFromText(conf);
    const auto read = readConfigView(in, "httpd.conf", answer);
    EXPECT_TRUE(read.read.read);
    const auto main = mainDocumentRoot(read.view, answer);
    Lines lines{"main " + main.value_or("none")};
    for (const auto& host : read.view.hosts) {
        lines.push_back("host " + std::to_string(host.line) + " " + host.serverName.value_or("-") + " " +
                        hostDocumentRoot(read.view, host, answer).value_or("none") +
                        (host.documentRoot ? "" : " (inherited)"));
    }
    for (const auto& listen : read.view.listens) {
        lines.push_back("listen " + listen.address + " " + std::to_string(listen.port));
    }
    return lines;
}

TEST(ConfigView, ReadsTheRootsAsTheServerTakesThem) {
    const struct {
        const char* what;
        std::string conf;
        Lines expected;
    } cases[] = {
        {"fault 6: in lower case, indented", "  documentroot \"/srv/www\"\n", {"main /srv/www"}},
        {"fault 6: inside <IfModule>",
         "<IfModule dir_module>\n\tDocumentRoot /srv/www\n</IfModule>\n",
         {"main /srv/www"}},
        {"the last outside every host",
         "DocumentRoot /a\n<VirtualHost *:80>\nDocumentRoot /host\n</VirtualHost>\n"
         "DocumentRoot /b\n",
         {"main /b", "host 2 - /host"}},
        {"only in a host, or commented out: none",
         "#DocumentRoot /old\n<VirtualHost *:80>\n  DocumentRoot /host\n</VirtualHost>\n",
         {"main none", "host 2 - /host"}},
        {"relative, from ServerRoot", "ServerRoot \"/srv/apache\"\nDocumentRoot htdocs\n", {"main /srv/apache/htdocs"}},
        {"a host without its own root shows the main one",
         "DocumentRoot /srv/www\n<VirtualHost *:80>\n  ServerName localhost\n</VirtualHost>\n",
         {"main /srv/www", "host 2 localhost /srv/www (inherited)"}},
        {"Listen, each once",
         "Listen 80\nListen 127.0.0.1:8080\nListen [::1]:81 https\nListen 80\nListen nonsense\n",
         {"main none", "listen  80", "listen 127.0.0.1 8080", "listen [::1] 81"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(viewOf(c.conf), c.expected) << c.what;
    }
}

// With the server's answer: its definitions from every file resolve the
// paths, and its account of the main root stands.
TEST(ConfigView, TakesTheServersAccount) {
    const ServerAnswer answer = parseServerAnswer(
        {"ServerRoot: \"/srv/apache\"", "Main DocumentRoot: \"/srv/www\"", "Define: INSTALL_DIR=/srv"});
    EXPECT_EQ(viewOf("<VirtualHost *:80>\nDocumentRoot \"${INSTALL_DIR}/local\"\n</VirtualHost>\n"
                     "<VirtualHost *:81>\n</VirtualHost>\nDocumentRoot ${UNDEFINED}\n",
                     &answer),
              (Lines{"main /srv/www", "host 1 - /srv/local", "host 4 - /srv/www (inherited)"}));
}

// The include tree the tool tells without the server: only where every
// Include names one existing file by an absolute path, in the server's
// order (each file followed by those it includes).
TEST(ConfigView, TellsTheIncludeTreeOnlyWhereItIsSure) {
    testing::ScopedTempDir dir;
    const std::string root = dir.path.generic_string();
    testing::writeFile(dir.path / "a.conf", "Include \"" + root + "/c.conf\"\n");
    testing::writeFile(dir.path / "b.conf", "# nothing\n");
    testing::writeFile(dir.path / "c.conf", "# nothing\n");
    const struct {
        const char* what;
        std::string conf;
        Lines tree;  // each file with its includer and line; empty: none told
    } cases[] = {
        {"no Include", "DocumentRoot /srv/www\n", {"httpd.conf -1 0"}},
        {"absolute paths, nested, in the server's order",
         "Define R \"" + root + "\"\nInclude \"${R}/a.conf\"\nIncludeOptional " + root + "/b.conf\n",
         {"httpd.conf -1 0", root + "/a.conf 0 2", root + "/c.conf 1 1", root + "/b.conf 0 3"}},
        {"taken from ServerRoot", "ServerRoot \"" + root + "\"\nInclude b.conf\n",
         {"httpd.conf -1 0", root + "/b.conf 0 2"}},
        {"relative without ServerRoot", "Include b.conf\n", {}},
        {"a wildcard", "Include \"" + root + "/*.conf\"\n", {}},
        {"a folder", "Include \"" + root + "\"\n", {}},
        {"a missing file", "IncludeOptional \"" + root + "/none.conf\"\n", {}},
        {"a definition it does not know", "Include \"${ROOT}/b.conf\"\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineReader in = readerFromText(c.conf);
        const auto read = readConfigView(in, "httpd.conf", nullptr);
        ASSERT_TRUE(read.read.read);
        const auto tree = ownIncludeTree("httpd.conf", read.view);
        Lines told;
        if (tree) {
            for (const auto& file : tree->includedFiles) {
                told.push_back(file.path + " " + std::to_string(file.includer) + " " +
                               std::to_string(file.includeLine));
            }
        }
        EXPECT_EQ(told, c.tree);
    }
}

}  // namespace
}  // namespace docroot
