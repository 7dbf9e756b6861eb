#include "apache/vocabulary.h"

#include <gtest/gtest.h>

#include "switching/rewrite.h"

namespace docroot {
namespace {

// Apache reads "\\" and "\"" inside quotes as one character each; every
// other backslash is taken as it is.
TEST(ApacheQuoted, WritesWhatApacheReadsBackAsThePath) {
    const struct {
        std::string_view path, written;
    } cases[] = {
        {R"(C:\wamp64\www\shop)", R"("C:\wamp64\www\shop")"},
        {"c:/wamp/www/shop", R"("c:/wamp/www/shop")"},
        {R"(C:\My Projects\café)", R"("C:\My Projects\café")"},
        {R"(\\nas\web\shop)", R"("\\\nas\web\shop")"},
        {R"(\\nas\web\shop\)", R"("\\\nas\web\shop")"},
        {R"(C:\wamp64\www\shop\)", R"("C:\wamp64\www\shop")"},
        {R"(C:\wamp64\www\shop\\)", R"("C:\wamp64\www\shop")"},
        {R"(C:\wamp64\www\shop/\)", R"("C:\wamp64\www\shop")"},
        {"/srv/www/shop//", R"("/srv/www/shop")"},
        {R"(C:\)", R"("C:\\")"},
        {"C:/", R"("C:/")"},
        {R"(C:\\)", R"("C:\\")"},
        {"C:", R"("C:")"},
        {"/", R"("/")"},
        {"//", R"("/")"},
        {R"(\)", R"("\\")"},
        {R"(a\\b)", R"("a\\\b")"},
        {R"(a\\\b)", R"("a\\\\\b")"},
        {R"(/srv/say "hi")", R"("/srv/say \"hi\"")"},
        {R"(/srv/a\"b)", R"("/srv/a\\\"b")"},
        {"", R"("")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(apacheQuoted(c.path), c.written) << c.path;
    }
}

// The one writer serves a DocumentRoot (a project's folder) and an Include
// (a file the tool wrote, for the server's check) alike, and the reader
// takes back from either line the path without its trailing separators.
TEST(ApacheQuoted, ADocumentRootAndAnIncludeReadBackAsThePath) {
    const struct {
        std::string_view path, written, read;
    } cases[] = {
        {R"(C:\wamp64\www\shop\)", R"("C:\wamp64\www\shop")", R"(C:\wamp64\www\shop)"},
        {R"(C:\tools\data\httpd-check-1.cfg)", R"("C:\tools\data\httpd-check-1.cfg")",
         R"(C:\tools\data\httpd-check-1.cfg)"},
        {R"(C:\)", R"("C:\\")", R"(C:\)"},
        {R"(\\nas\web\shop\)", R"("\\\nas\web\shop")", R"(\\nas\web\shop)"},
        {R"(\\nas\web\conf\vhosts.conf)", R"("\\\nas\web\conf\vhosts.conf")", R"(\\nas\web\conf\vhosts.conf)"},
        {R"(C:\a\\b\)", R"("C:\a\\\b")", R"(C:\a\\b)"},
        {R"(C:\My "site"\)", R"("C:\My \"site\"")", R"(C:\My "site")"},
        {R"(/srv/a\"b/)", R"("/srv/a\\\"b")", R"(/srv/a\"b)"},
    };
    for (const auto& c : cases) {
        std::string documentRoot;
        appendReplacement("  DocumentRoot old\r\n", apacheQuoted(c.path), false, documentRoot);
        const std::string include = includeDirective(c.path);
        EXPECT_EQ(documentRoot, "  DocumentRoot " + std::string(c.written) + "\r\n") << c.path;
        EXPECT_EQ(include, "Include " + std::string(c.written)) << c.path;
        for (std::string_view line : {std::string_view(documentRoot), std::string_view(include)}) {
            std::string word;
            ASSERT_TRUE(takeWord(line, word));
            ASSERT_TRUE(takeWord(line, word));
            EXPECT_EQ(word, c.read) << c.path;
            EXPECT_FALSE(takeWord(line, word)) << c.path;
        }
    }
}

TEST(TakeWord, ReadsQuotesAndEscapesAsTheServerDoes) {
    const struct {
        std::string_view text;
        std::vector<std::string> words;
    } cases[] = {
        {" \t DocumentRoot  \"c:/a b\"\v\f", {"DocumentRoot", "c:/a b"}},
        {R"(a\\b "c\\d" 'e\'f' "g\h")", {R"(a\b)", R"(c\d)", "e'f", R"(g\h)"}},
        {R"("unclosed \" quote)", {R"(unclosed " quote)"}},
        {R"(plain\"quote)", {R"(plain\"quote)"}},
        {"''", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::string_view text = c.text;
        std::vector<std::string> words;
        std::string word;
        while (takeWord(text, word)) {
            words.push_back(word);
        }
        EXPECT_EQ(words, c.words) << c.text;
    }
}

}  // namespace
}  // namespace docroot
