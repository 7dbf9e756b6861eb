// Which lines a switch changes: the main server's DocumentRoot lines and the
// <Directory> sections of its old root, the same for each host that answers
// localhost, and nothing else. The rows named "fault" are configurations on
// which the line rules of earlier versions went wrong.
#include "switching/change_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "switching/rewrite.h"

namespace docroot {
namespace {

using Changed = std::map<std::string, std::vector<int>>;  // by file name: the numbers of the changed lines

struct Layout {
    std::vector<std::pair<std::string, std::string>> files;  // name and content; the first is httpd.conf
    std::vector<std::string> answer;                         // the server's output; $DIR for the folder
};

std::string withDir(std::string text, const std::string& dir) { return replaceAll(text, "$DIR", dir); }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

struct Switched {
    Changed changed;
    ConfigRewrite rewrite;
};

// Switches the layout to /p and compares each copy with its file.
Switched switchLayout(const Layout& layout) {
    testing::ScopedTempDir dir;
    const std::string folder = dir.path.string();
    for (const auto& [name, content] : layout.files) {
        std::filesystem::create_directories((dir.path / name).parent_path());
        testing::writeFile(dir.path / name, withDir(content, folder));
    }
    std::vector<std::string> answerLines;
    for (const auto& line : layout.answer) {
        answerLines.push_back(withDir(line, folder));
    }
    const ServerAnswer answer = parseServerAnswer(answerLines);
    std::map<std::size_t, std::string> copies;
    std::map<std::size_t, TextSink> sinks;
    Switched result;
    result.rewrite =
        rewriteConfiguration((dir.path / layout.files[0].first).string(), layout.answer.empty() ? nullptr : &answer,
                             "/p", [&](std::size_t file) -> const TextSink* {
                                 copies[file].clear();
                                 sinks[file] = [&copies, file](std::string_view text) { copies[file].append(text); };
                                 return &sinks[file];
                             });
    EXPECT_TRUE(result.rewrite.read.read) << result.rewrite.read.error.path;
    for (const auto& file : result.rewrite.files) {
        const auto before = linesOf(testing::readFile(file.path));
        const auto after = linesOf(copies[file.file]);
        EXPECT_EQ(before.size(), after.size()) << file.path;
        const std::string name = file.path.substr(folder.size() + 1);
        for (std::size_t line = 0; line < std::min(before.size(), after.size()); ++line) {
            if (before[line] != after[line]) {
                result.changed[name].push_back(static_cast<int>(line) + 1);
            }
        }
    }
    return result;
}

std::string lines(std::initializer_list<std::string_view> list) {
    std::string text;
    for (const auto line : list) {
        text.append(line).append("\n");
    }
    return text;
}

TEST(ChangePlan, ChangesTheMainServersRootAndItsOwnSections) {
    const struct {
        const char* what;
        std::string conf;
        std::vector<int> changed;
    } cases[] = {
        {"fault 1: the root's own section unquoted; an alias's folder and a parent folder stay",
         lines({"DocumentRoot \"/srv/www\"", "<Directory /srv/www>", "</Directory>", "Alias /icons/ \"/srv/icons/\"",
                "<Directory \"/srv/icons\">", "</Directory>", "<Directory \"/srv\">", "</Directory>"}),
         {1, 2}},
        {"fault 1: in lower case, with a trailing separator",
         lines({"DocumentRoot /srv/www", "<directory \"/srv/www/\">", "<Directory \"/srv/other\">"}),
         {1, 2}},
        {"fault 1: through a definition where the root is written out",
         lines({"Define SRV /srv", "DocumentRoot \"/srv/www\"", "<Directory \"${SRV}/www\">", "<Directory /srv>"}),
         {2, 3}},
        {"fault 1: the other way round",
         lines({"Define SRV /srv", "DocumentRoot ${SRV}/www", "<Directory \"/srv/www\">"}),
         {2, 3}},
        {"a relative root, from ServerRoot",
         lines({"ServerRoot /srv/apache", "DocumentRoot htdocs", "<Directory \"/srv/apache/htdocs\">",
                "<Directory htdocs/sub>"}),
         {2, 3}},
        {"fault 6: indented, in lower case, inside <IfModule>",
         lines({"<IfModule dir_module>", "  documentroot /srv/www", "  <Directory \\srv\\www\\>", "</IfModule>"}),
         {2, 3}},
        {"every main root follows, and the sections of each",
         lines({"DocumentRoot /a", "<Directory /a>", "<IfDefine X>", "DocumentRoot /b", "</IfDefine>", "<Directory /b>",
                "<Directory /c>"}),
         {1, 2, 4, 6}},
        {"a section above its root, a root continued",
         lines({"<Directory /srv/www>", "</Directory>", "DocumentRoot \\", "  /srv/www"}),
         {1, 3, 4}},
        {"what must stay",
         lines({"DocumentRoot /srv/www", "<Directory />", "<Directory \"/srv/www/cgi-bin\">",
                "<Directory \"/srv/www/sub\">", "#DocumentRoot /old", "# <Directory /srv/www>",
                "<DirectoryMatch \"/srv/www\">", "<Directory ~ \"/srv/www\">", "<Location /srv/www>",
                "DocumentRootX /srv/www", "Alias /x /srv/www"}),
         {1}},
        {"no section names the old root: none follows",
         lines({"DocumentRoot \"/new-root\"", "<Directory \"/old-root\">", "<Directory \"/srv/cgi-bin\">"}),
         {1}},
    };
    for (const auto& c : cases) {
        const auto switched = switchLayout({{{"httpd.conf", c.conf}}, {}});
        const auto changed = switched.changed.find("httpd.conf");
        EXPECT_EQ(changed == switched.changed.end() ? std::vector<int>{} : changed->second, c.changed) << c.what;
    }
}

TEST(ChangePlan, ChangesTheHostsForLocalhostAndNoOther) {
    const struct {
        const char* what;
        std::string conf;
        std::vector<int> changed;
    } cases[] = {
        {"fault 2: another site's host at the first column stays",
         lines({"Listen 80", "DocumentRoot /srv/www", "<VirtualHost *:80>", "ServerName localhost",
                "DocumentRoot /srv/www", "</VirtualHost>", "<VirtualHost *:80>", "ServerName shop.test",
                "DocumentRoot /srv/shop", "<Directory /srv/shop>", "</Directory>", "</VirtualHost>"}),
         {2, 5}},
        {"fault 2: a host of another site first on a port stays",
         lines({"Listen 80", "Listen 8080", "<VirtualHost *:8080>", "ServerName api.test", "DocumentRoot /srv/api",
                "</VirtualHost>", "<VirtualHost *:80>", "ServerName localhost", "DocumentRoot /srv/local",
                "</VirtualHost>"}),
         {9}},
        {"fault 2: a host on 127.0.0.1 shuts out the first *:80 host",
         lines({"Listen 127.0.0.1:80", "<VirtualHost *:80>", "DocumentRoot /srv/first", "</VirtualHost>",
                "<VirtualHost 127.0.0.1:80>", "ServerName localhost", "DocumentRoot /srv/local", "</VirtualHost>"}),
         {7}},
        {"fault 3: the host's sections unquoted, outside its block, spelled otherwise",
         lines({"Listen 80", "Define W /srv/local", "<Directory \"/srv//local/\">", "</Directory>",
                "<VirtualHost *:80>", "  ServerName localhost", "  DocumentRoot \"${W}\"", "  <directory /srv/local>",
                "  </directory>", "  <Directory /srv/local/sub>", "</VirtualHost>", "<Directory /srv/local>",
                "</Directory>"}),
         {3, 7, 8, 12}},
        {"a host without its own root: its sections of the main root",
         lines({"Listen 80", "DocumentRoot /srv/www", "<VirtualHost *:80>", "  ServerName localhost",
                "  <Directory /srv/www>", "  </Directory>", "</VirtualHost>", "<VirtualHost *:80>",
                "  ServerName shop.test", "  <Directory /srv/www>", "  </Directory>", "</VirtualHost>"}),
         {2, 5}},
        {"another host's section of the same folder inside its block stays",
         lines({"Listen 80", "<VirtualHost *:80>", "  ServerName localhost", "  DocumentRoot /srv/x", "</VirtualHost>",
                "<VirtualHost *:80>", "  ServerName shop.test", "  DocumentRoot /srv/x", "  <Directory /srv/x>",
                "</VirtualHost>"}),
         {4}},
    };
    for (const auto& c : cases) {
        const auto switched = switchLayout({{{"httpd.conf", c.conf}}, {}});
        const auto changed = switched.changed.find("httpd.conf");
        EXPECT_EQ(changed == switched.changed.end() ? std::vector<int>{} : changed->second, c.changed) << c.what;
    }
}

// A WAMP layout as the server reports it: the host for localhost in an
// included file, a host of another site first on the TLS port.
TEST(ChangePlan, ChangesTheFilesOfTheServersIncludeTree) {
    const Layout layout{{{"conf/httpd.conf",
                          lines({"ServerRoot \"$DIR\"",                   // 1
                                 "Define INSTALL_DIR \"$DIR\"",           // 2
                                 "Listen 0.0.0.0:80",                     // 3
                                 "Listen [::0]:80",                       // 4
                                 "ServerName localhost:80",               // 5
                                 "DocumentRoot \"${INSTALL_DIR}/www\"",   // 6
                                 "<Directory \"${INSTALL_DIR}/www/\">",   // 7
                                 "</Directory>",                          // 8
                                 "<Directory \"${INSTALL_DIR}/icons\">",  // 9
                                 "</Directory>",                          // 10
                                 "Include conf/extra/httpd-vhosts.conf",  // 11
                                 "<IfModule ssl_module>",                 // 12
                                 "Include conf/extra/httpd-ssl.conf",     // 13
                                 "</IfModule>"})},                        // 14
                         {"conf/extra/httpd-vhosts.conf",
                          lines({"<VirtualHost *:80>",                          // 1
                                 "  ServerName localhost",                      // 2
                                 "  DocumentRoot \"${INSTALL_DIR}/www\"",       // 3
                                 "  <Directory \"${INSTALL_DIR}/www/\">",       // 4
                                 "  </Directory>",                              // 5
                                 "</VirtualHost>",                              // 6
                                 "<VirtualHost *:80>",                          // 7
                                 "  ServerName shop.test",                      // 8
                                 "  DocumentRoot \"${INSTALL_DIR}/www/shop\"",  // 9
                                 "</VirtualHost>"})},                           // 10
                         {"conf/extra/httpd-ssl.conf",
                          lines({"Listen 443",                                  // 1
                                 "<VirtualHost *:443>",                         // 2
                                 "  ServerName shop.test",                      // 3
                                 "  DocumentRoot \"${INSTALL_DIR}/www/shop\"",  // 4
                                 "</VirtualHost>",                              // 5
                                 "<VirtualHost _default_:443>",                 // 6
                                 "  DocumentRoot \"${INSTALL_DIR}/www\"",       // 7
                                 "  ServerName www.example.com:443",            // 8
                                 "</VirtualHost>"})}},                          // 9
                        {"Included configuration files:", "  (*) $DIR/conf/httpd.conf",
                         "    (11) $DIR/conf/extra/httpd-vhosts.conf", "    (13) $DIR/conf/extra/httpd-ssl.conf",
                         "VirtualHost configuration:", "*:80                   is a NameVirtualHost",
                         "         default server localhost ($DIR/conf/extra/httpd-vhosts.conf:1)",
                         "         port 80 namevhost localhost ($DIR/conf/extra/httpd-vhosts.conf:1)",
                         "         port 80 namevhost shop.test ($DIR/conf/extra/httpd-vhosts.conf:7)",
                         "*:443                  is a NameVirtualHost",
                         "         default server shop.test ($DIR/conf/extra/httpd-ssl.conf:2)",
                         "         port 443 namevhost shop.test ($DIR/conf/extra/httpd-ssl.conf:2)",
                         "         port 443 namevhost www.example.com ($DIR/conf/extra/httpd-ssl.conf:6)",
                         "ServerRoot: \"$DIR\"", "Main DocumentRoot: \"$DIR/www\"", "Define: INSTALL_DIR=$DIR"}};
    const auto switched = switchLayout(layout);
    EXPECT_EQ(switched.changed, (Changed{{"conf/httpd.conf", {6, 7}}, {"conf/extra/httpd-vhosts.conf", {3, 4}}}));
    EXPECT_EQ(switched.rewrite.readings, 1);
    const auto& others = switched.rewrite.plan.localhost.otherSites;
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].place.port, 443);
    EXPECT_EQ(others[0].name, "shop.test");
    EXPECT_EQ(others[0].line, 2);
    EXPECT_TRUE(others[0].file.ends_with("conf/extra/httpd-ssl.conf"));
}

// A second reading only where the first decided a line before what decides
// it had been read; its copies start over.
TEST(ChangePlan, ReadsTwiceOnlyWhereALineWasDecidedTooEarly) {
    const std::string host =
        lines({"<VirtualHost *:80>", "ServerName localhost", "DocumentRoot /srv/local", "</VirtualHost>"});
    const struct {
        const char* what;
        std::string conf;
        int readings;
    } cases[] = {
        {"roots first",
         lines({"Listen 80", "DocumentRoot /srv/www", "<Directory /srv/www>"}) + host +
             lines({"<Directory /srv/local>"}),
         1},
        {"a host's section above the host", lines({"Listen 80", "<Directory /srv/local>"}) + host, 2},
        {"a port listened on after its host",
         lines({"<VirtualHost *:81>", "ServerName localhost", "DocumentRoot /srv/a", "</VirtualHost>",
                "<VirtualHost *:80>", "ServerName localhost", "DocumentRoot /srv/b", "</VirtualHost>", "Listen 80"}),
         2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(switchLayout({{{"httpd.conf", c.conf}}, {}}).rewrite.readings, c.readings) << c.what;
    }
    const auto late = switchLayout({{{"httpd.conf", cases[2].conf}}, {}});
    EXPECT_EQ(late.changed, (Changed{{"httpd.conf", {7}}}));
}

}  // namespace
}  // namespace docroot
