// Hosts that mod_macro makes: the server's name for their file, the
// DocumentRoot a Use makes, and the Use line with one argument replaced.
#include "apache/macros.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace docroot::testing {
namespace {

TEST(Macros, TheServersNameForAMacrosFileIsReadBack) {
    const std::string named =
        "macro 'vhost' (defined on line 10 of \"/srv/conf/httpd.conf\") used on line 16 of \"/srv/conf/sites.conf\"";
    const auto use = parseMacroUse(named);
    ASSERT_TRUE(use);
    EXPECT_EQ(use->name, "vhost");
    EXPECT_EQ(use->definedIn, "/srv/conf/httpd.conf");
    EXPECT_EQ(use->definedAt, 10);
    EXPECT_EQ(use->usedIn, "/srv/conf/sites.conf");
    EXPECT_EQ(use->usedAt, 16);
    EXPECT_EQ(macroSource(*use), named);
    for (const char* other : {"/srv/conf/httpd.conf", "macro 'x' (defined on line of \"a\") used on line 1 of \"b\"",
                              "macro 'x' (defined on line 1 of \"a\") used on line 2 of \"b\" and more"}) {
        EXPECT_FALSE(parseMacroUse(other)) << other;
    }
}

TEST(Macros, AUseMakesTheHostsRootAndTellsWhichArgumentItIs) {
    ScopedTempDir dir;
    const std::string conf = (dir.path / "httpd.conf").string();
    const struct {
        const char* what;
        std::string body;  // the macro's lines, its head <Macro Site $name $dir $dirx>
        std::string use;
        std::optional<std::string> root;
        std::optional<std::size_t> argument;
        MacroRootFault fault;
    } cases[] = {
        {"the root an argument, quoted", "  DocumentRoot \"$dir\"\n", "Use Site localhost /srv/a /srv/x", "/srv/a", 1,
         MacroRootFault::None},
        {"the longer name taken where it begins another", "  DocumentRoot \"$dirx\"\n",
         "Use Site localhost /srv/a \"/srv/my x\"", "/srv/my x", 2, MacroRootFault::None},
        {"unquoted, a definition in the argument", "  DocumentRoot $dir\n", "Use Site localhost ${ROOT}/a /x",
         "/srv/www/a", 1, MacroRootFault::None},
        {"built inside the macro", "  DocumentRoot \"/srv/$dir\"\n", "Use Site localhost a /x", "/srv/a", std::nullopt,
         MacroRootFault::BuiltInMacro},
        {"the main server's", "  ServerAdmin me@example.test\n", "Use Site localhost a /x", std::nullopt, std::nullopt,
         MacroRootFault::None},
        {"another macro's Use", "  DocumentRoot $dir\n", "Use Other localhost /a /x", std::nullopt, std::nullopt,
         MacroRootFault::NotFound},
        {"a Use continued", "  DocumentRoot $dir\n", "Use Site localhost \\", std::nullopt, std::nullopt,
         MacroRootFault::ContinuedUse},
    };
    ServerAnswer answer;
    answer.defines["ROOT"] = "/srv/www";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(conf, "<Macro Site $name $dir $dirx>\n<VirtualHost *:80>\n  ServerName $name\n" + c.body +
                            "</VirtualHost>\n</Macro>\n" + c.use + "\n");
        const MacroRoot made = macroHostRoot({"site", conf, 1, conf, 7}, 1, answer);
        EXPECT_EQ(made.fault, c.fault);
        EXPECT_EQ(made.root, c.root);
        EXPECT_EQ(made.argument, c.argument);
    }
}

TEST(Macros, TheUseLineKeepsEveryByteButTheArgumentReplaced) {
    const struct {
        std::string lines;
        std::size_t argument;
        std::string expected;
    } cases[] = {
        {"Use Site localhost /srv/a\n", 1, "Use Site localhost \"/srv/b\"\n"},
        {"  use  Site\tlocalhost \"/srv/my a\"  # x\r\n", 1, "  use  Site\tlocalhost \"/srv/b\"  # x\r\n"},
        {"Use Site localhost /srv/a 8080\n", 0, "Use Site \"/srv/b\" /srv/a 8080\n"},
        {"Use Site localhost\n", 1, "Use Site localhost\n"},  // no such argument: as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(useLineWithArgument(c.lines, c.argument, "\"/srv/b\""), c.expected) << c.lines;
    }
}

}  // namespace
}  // namespace docroot::testing
