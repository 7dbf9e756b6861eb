// The reader against Apache's own reading of a configuration (the rows
// marked "server" were checked with Apache 2.4: `-t -D DUMP_RUN_CFG`).
#include "apache/config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace docroot {
namespace {

using Lines = std::vector<std::string>;

// One line per directive: its kind and name, each argument in brackets,
// its lines, the file when not the main one, and the sections around it.
std::string describe(const ConfigDirective& directive) {
    std::string text = directive.kind == DirectiveKind::SectionHead  ? "<"
                       : directive.kind == DirectiveKind::SectionEnd ? "</"
                                                                     : "";
    text.append(directive.name);
    for (const auto& argument : directive.arguments) {
        text.append(" [").append(argument).append("]");
    }
    text.append(" @").append(std::to_string(directive.firstLine));
    if (directive.lastLine != directive.firstLine) {
        text.append("-").append(std::to_string(directive.lastLine));
    }
    if (directive.file != 0) {
        text.append(" file ").append(std::to_string(directive.file));
    }
    for (std::size_t i = 0; i < directive.sections.size(); ++i) {
        text.append(i == 0 ? " in " : "/").append(directive.sections[i].name);
    }
    return text;
}

Lines readDirectives(const std::string& text, const std::vector<std::string_view>& wanted,
                     const ServerAnswer* answer = nullptr,
                     std::vector<std::string_view> sections = {"ifmodule", "virtualhost", "directory", "foo", "if"},
                     std::vector<std::string_view> heads = {}) {
    LineReader in = readerFromText(text);
    ConfigReadOptions options;
    options.directives = wanted;
    options.sections = std::move(sections);
    options.heads = std::move(heads);
    options.answer = answer;
    Lines seen;
    const auto outcome = readConfig(in, "httpd.conf", options, [&seen](const ConfigDirective& directive, std::string&) {
        seen.push_back(describe(directive));
        return false;
    });
    EXPECT_TRUE(outcome.read);
    return seen;
}

TEST(ConfigReader, ReadsDirectivesAsTheServerDoes) {
    const struct {
        const char* what;
        std::string text;
        Lines expected;
    } cases[] = {
        {"any letter case and indentation",
         "DocumentRoot /a\n  documentroot /b\n\tDOCUMENTROOT\t/c\n\v\fDocumentRoot /d\nDocumentRootX /e\n",
         {"documentroot [/a] @1", "documentroot [/b] @2", "documentroot [/c] @3", "documentroot [/d] @4"}},
        {"quoted, with escapes (server)",
         "DocumentRoot \"/a b\"\nDocumentRoot \"C:\\\\\"\nDocumentRoot \"c:\\www\\\\x\\\"y\"\n"
         "DocumentRoot '/it\\'s'\nDocumentRoot \"unclosed\n",
         {"documentroot [/a b] @1", "documentroot [C:\\] @2", "documentroot [c:\\www\\x\"y] @3",
          "documentroot [/it's] @4", "documentroot [unclosed] @5"}},
        {"unquoted: a doubled backslash is one (server); a quote ends a word",
         "DocumentRoot c:\\\\www\\x\nDocumentRoot \"/a\"b\nDocumentRoot /d # not a comment\n",
         {"documentroot [c:\\www\\x] @1", "documentroot [/a] [b] @2", "documentroot [/d] [#] [not] [a] [comment] @3"}},
        {"comments; a comment continued swallows the next line (server)",
         "#DocumentRoot /a\n  # DocumentRoot /b\n# a comment \\\nDocumentRoot /swallowed\nDocumentRoot /c\n",
         {"documentroot [/c] @5"}},
        {"continued lines, CR LF too; the server names the last",
         "DocumentRoot \\\n  \"/a b\"\r\nDocumentRoot \\\r\n/b\r\nDocumentRoot /x\\\\\ny\nDocumentRoot /sp\\ \n",
         {"documentroot [/a b] @1-2", "documentroot [/b] @3-4", "documentroot [/x\\y] @5-6",
          "documentroot [/sp\\] @7"}},
        {"a last line without an end; one continued into the end",
         "DocumentRoot /a\nDocumentRoot /b",
         {"documentroot [/a] @1", "documentroot [/b] @2"}},
        {"continued into the end of the file", "DocumentRoot \\\n/a\\\n", {"documentroot [/a] @1-2"}},
        {"nested sections, any kind, any case",
         "<IfModule dir_module>\n<VirtualHost *:80>\n  <Directory \"/x\">\n    DocumentRoot /y\n  </Directory>\n"
         "</virtualhost>\n</IfModule>\n<Foo bar baz>\n</FOO>\n",
         {"<ifmodule [dir_module] @1", "<virtualhost [*:80] @2 in ifmodule",
          "<directory [/x] @3 in ifmodule/virtualhost", "documentroot [/y] @4 in ifmodule/virtualhost/directory",
          "</directory @5 in ifmodule/virtualhost", "</virtualhost @6 in ifmodule", "</ifmodule @7",
          "<foo [bar] [baz] @8", "</foo @9"}},
        {"a head's arguments end at its last '>'",
         "<Directory \"/a>b\">\n</Directory>\n<Directory>\n</Directory>\n<Directory\t/c >\n</Directory>\n",
         {"<directory [/a>b] @1", "</directory @2", "<directory @3", "</directory @4", "<directory [/c] @5",
          "</directory @6"}},
        {"an end without its head is passed over; an unclosed head stays open",
         "</VirtualHost>\n<VirtualHost *:80>\nDocumentRoot /a\n",
         {"</virtualhost @1", "<virtualhost [*:80] @2", "documentroot [/a] @3 in virtualhost"}},
        {"definitions, put in before the line is split (server)",
         "Define INSTALL_DIR \"c:/wamp64\"\nDefine WWW ${INSTALL_DIR}/www\nDocumentRoot \"${WWW}/shop${UNDEFINED}\"\n"
         "Define X \"/a b\"\nDocumentRoot ${X}\nUnDefine WWW\nDocumentRoot ${WWW}\nDocumentRoot ${A${X}}\n",
         {"documentroot [c:/wamp64/www/shop${UNDEFINED}] @3", "documentroot [/a] [b] @5", "documentroot [${WWW}] @7",
          "documentroot [${A/a] [b}] @8"}},
        {"a name defined only later stays",
         "DocumentRoot \"${ROOT}\"\nDefine ROOT /srv\n",
         {"documentroot [${ROOT}] @1"}},
        {"the name quoted, or made by a definition",
         "\"DocumentRoot\" /a\nDefine D DocumentRoot\n${D} /b\n",
         {"documentroot [/a] @1", "documentroot [/b] @3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readDirectives(c.text, {"documentroot"}), c.expected) << c.what;
    }
}

TEST(ConfigReader, HandsOnOnlyTheDirectivesAskedFor) {
    const std::string text =
        "ServerRoot /srv\nServerName x\nListen 80\nLoadModule a b\n<If \"true\">\n<Else>\nListen 81\n</Else>\n</If>\n";
    EXPECT_EQ(readDirectives(text, {"listen", "servername"}),
              (Lines{"servername [x] @2", "listen [80] @3", "<if [true] @5", "listen [81] @7 in if", "</if @9"}));
    EXPECT_EQ(readDirectives(text, {}), (Lines{"<if [true] @5", "</if @9"}));
    // Sections followed, heads alone, and the others unseen.
    EXPECT_EQ(readDirectives("<IfModule x>\n<VirtualHost *:80>\n<Directory /d>\nDocumentRoot /a\n</Directory>\n"
                             "</VirtualHost>\n</IfModule>\n",
                             {"documentroot"}, nullptr, {"virtualhost"}, {"directory"}),
              (Lines{"<virtualhost [*:80] @2", "<directory [/d] @3 in virtualhost",
                     "documentroot [/a] @4 in virtualhost", "</virtualhost @6"}));
}

// A file of heads never closed (which the server refuses) keeps the reader's
// memory and time flat: heads past a depth no configuration reaches are
// not counted, and their ends close nothing.
TEST(ConfigReader, CountsSectionsToADepthNoConfigurationReaches) {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "<Directory /d" + std::to_string(i) + ">\n";
    }
    text += "DocumentRoot /a\n</Directory>\nDocumentRoot /b\n";
    std::vector<std::size_t> depths;
    LineReader in = readerFromText(text);
    ConfigReadOptions options;
    options.directives = {"documentroot"};
    options.sections = {"directory"};
    readConfig(in, "httpd.conf", options, [&depths](const ConfigDirective& directive, std::string&) {
        if (directive.kind == DirectiveKind::Plain) {
            depths.push_back(directive.sections.size());
        }
        return false;
    });
    EXPECT_EQ(depths, (std::vector<std::size_t>{64, 63}));
}

TEST(ConfigReader, TakesTheServersDefinitionsAndRoot) {
    ServerAnswer answer;
    answer.defines = {{"SRVROOT", "/srv/apache"}};
    answer.serverRoot = "/srv/apache";
    EXPECT_EQ(readDirectives("DocumentRoot ${SRVROOT}/htdocs\nDefine SRVROOT /other\nDocumentRoot ${SRVROOT}\n",
                             {"documentroot"}, &answer),
              (Lines{"documentroot [/srv/apache/htdocs] @1", "documentroot [/other] @3"}));

    std::vector<std::string> roots;
    LineReader in = readerFromText("DocumentRoot a\nServerRoot /elsewhere\nDocumentRoot b\n");
    ConfigReadOptions options;
    options.directives = {"documentroot"};
    options.answer = &answer;
    readConfig(in, "httpd.conf", options, [&roots](const ConfigDirective& directive, std::string&) {
        roots.push_back(configPath(directive.serverRoot, directive.arguments[0]));
        return false;
    });
    EXPECT_EQ(roots, (std::vector<std::string>{"/srv/apache/a", "/elsewhere/b"}));
}

// The files of the server's include tree are read where they are included:
// inside the sections around the Include, with the definitions before it.
TEST(ConfigReader, ReadsTheIncludeTreeInTheServersOrder) {
    testing::ScopedTempDir dir;
    const std::string main = (dir.path / "httpd.conf").string();
    const std::string host = (dir.path / "host.conf").string();
    const std::string glob1 = (dir.path / "a.conf").string();
    const std::string glob2 = (dir.path / "b.conf").string();
    testing::writeFile(main,
                       "Define A /a\n<VirtualHost *:80>\n  Include host.conf\n</VirtualHost>\n"
                       "Include ?.conf\nDocumentRoot /main\n");
    testing::writeFile(host, "DocumentRoot ${A}/host\n<IfModule x>\nDefine A /changed\n</IfModule>\n");
    testing::writeFile(glob1, "DocumentRoot ${A}/glob\n");
    testing::writeFile(glob2, "DocumentRoot \\\n/b\n");
    const ServerAnswer answer = parseServerAnswer(
        {"Included configuration files:", "  (*) " + main, "    (3) " + host, "    (5) " + glob1, "    (5) " + glob2});
    ConfigReadOptions options;
    options.directives = {"documentroot"};
    options.sections = {"virtualhost", "ifmodule"};
    options.answer = &answer;
    Lines seen;
    const auto outcome = readConfig(main, options, [&seen](const ConfigDirective& directive, std::string&) {
        seen.push_back(describe(directive));
        return false;
    });
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(seen, (Lines{"<virtualhost [*:80] @2", "documentroot [/a/host] @1 file 1 in virtualhost",
                           "<ifmodule [x] @2 file 1 in virtualhost", "</ifmodule @4 file 1 in virtualhost",
                           "</virtualhost @4", "documentroot [/changed/glob] @1 file 2",
                           "documentroot [/b] @1-2 file 3", "documentroot [/main] @6"}));
    EXPECT_EQ(configFiles(main, &answer), (std::vector<std::string>{main, host, glob1, glob2}));

    // Many directives on both sides of an Include, each file read in its
    // own buffer.
    std::string many = "ServerName a\nInclude host.conf\n";
    std::string hostMany;
    Lines expected;
    for (int i = 1; i <= 40; ++i) {
        hostMany += "  DocumentRoot /h" + std::to_string(i) + "\n";
        expected.push_back("documentroot [/h" + std::to_string(i) + "] @" + std::to_string(i) + " file 1");
    }
    for (int i = 3; i <= 60; ++i) {
        many += "DocumentRoot /m" + std::to_string(i) + "\n";
        expected.push_back("documentroot [/m" + std::to_string(i) + "] @" + std::to_string(i));
    }
    testing::writeFile(main, many);
    testing::writeFile(host, hostMany);
    const ServerAnswer manyAnswer =
        parseServerAnswer({"Included configuration files:", "  (*) " + main, "    (2) " + host});
    options.answer = &manyAnswer;
    seen.clear();
    EXPECT_TRUE(readConfig(main, options, [&seen](const ConfigDirective& directive, std::string&) {
                    seen.push_back(describe(directive));
                    return false;
                }).read);
    EXPECT_EQ(seen, expected);
    options.answer = &answer;
    testing::writeFile(main,
                       "Define A /a\n<VirtualHost *:80>\n  Include host.conf\n</VirtualHost>\n"
                       "Include ?.conf\nDocumentRoot /main\n");

    std::filesystem::remove(glob2);
    const auto missing = readConfig(main, options, [](const ConfigDirective&, std::string&) { return false; });
    EXPECT_FALSE(missing.read);
    EXPECT_EQ(missing.error.path, glob2);
    EXPECT_NE(missing.error.code, 0);
}

}  // namespace
}  // namespace docroot
