#include "switching/rewrite.h"

#include <gtest/gtest.h>

#include <random>

#include "support/test_support.h"
#include "text/text.h"

namespace docroot {
namespace {

// What the rewrite of `in` writes.
std::string rewrittenFrom(LineReader& in, std::string_view src) {
    std::string out;
    rewriteConfig(in, [&out](std::string_view text) { out.append(text); }, src);
    EXPECT_FALSE(in.failed());
    return out;
}

std::string rewritten(const std::string& text, std::string_view src) {
    LineReader in = readerFromText(text);
    return rewrittenFrom(in, src);
}

TEST(RewriteConfig, AppliesTheLineRulesToEachLine) {
    const std::string src = "c:\\wamp\\www\\shop";
    const struct {
        std::string read, written;
    } cases[] = {
        {"DocumentRoot \"c:/wamp/www/\"", "DocumentRoot \"c:\\wamp\\www\\shop\""},
        {"DocumentRoot c:/wamp/www", "DocumentRoot \"c:\\wamp\\www\\shop\""},
        {"DocumentRootX", "DocumentRoot \"c:\\wamp\\www\\shop\""},
        {"<Directory \"c:/wamp/www/\">", "<Directory \"c:\\wamp\\www\\shop\">"},
        {"<Directory \"c:/wamp/bin/cgi-bin\">", "<Directory \"c:\\wamp\\www\\shop\">"},
        {"<Directory />", "<Directory />"},
        {"<Directory \"cgi-bin\">", "<Directory \"cgi-bin\">"},
        {"<Directory \"cgi-bin\" >", "<Directory \"c:\\wamp\\www\\shop\">"},
        {"<Directory c:/wamp/www>", "<Directory c:/wamp/www>"},
        {"<Directory \"", "<Directory \"c:\\wamp\\www\\shop\">"},
        {"    DocumentRoot \"x\"", "    DocumentRoot \"x\""},
        {"\t<Directory \"x\">", "\t<Directory \"x\">"},
        {"#DocumentRoot \"x\"", "#DocumentRoot \"x\""},
        {"documentroot \"x\"", "documentroot \"x\""},
        {"</Directory>", "</Directory>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewritten(c.read + "\n", src), c.written + std::string(LINE_END)) << c.read;
    }
}

TEST(RewriteConfig, KeepsTheNumberAndOrderOfLines) {
    const std::string in = "A\r\nDocumentRoot x\n\n<Directory \"y\">\nB\rC\nlast without end";
    const std::string expected = "A" + std::string(LINE_END) + "DocumentRoot \"/srv/b\"" + std::string(LINE_END) +
                                 std::string(LINE_END) + "<Directory \"/srv/b\">" + std::string(LINE_END) + "B\rC" +
                                 std::string(LINE_END) + "last without end" + std::string(LINE_END);
    EXPECT_EQ(rewritten(in, "/srv/b"), expected);
    EXPECT_EQ(rewritten("", "/srv/b"), "");
}

TEST(RewriteConfig, InsertsTheSourceAsStored) {
    EXPECT_EQ(rewritten("DocumentRoot x\n", "d:\\a \"b\"\\"), "DocumentRoot \"d:\\a \"b\"\\\"" + std::string(LINE_END));
}

// The rewrite copies the lines no rule touches in runs, straight from the
// read buffer. Random files much larger than that buffer, with every kind of
// line and line end, must come out exactly as the rules say line by line.
TEST(RewriteConfig, MatchesTheLineRulesOnLargeRandomFiles) {
    const std::string src = "/srv/new";
    const std::vector<std::string> kinds = {"DocumentRoot \"/srv/old\"",
                                            "<Directory \"/srv/old\">",
                                            "<Directory />",
                                            "<Directory \"cgi-bin\">",
                                            "<Directory \"cgi-bin\" >",
                                            "    DocumentRoot x",
                                            "D",
                                            "<",
                                            "Dx",
                                            "<Directory",
                                            "",
                                            "ServerName x",
                                            "\r",
                                            "Listen 80\r"};
    const std::vector<std::string> ends = {"\n", "\r\n", "\r\r\n"};
    std::mt19937 random(20261215);
    testing::ScopedTempDir dir;
    for (int round = 0; round < 4; ++round) {
        std::string text;
        std::string expected;
        while (text.size() < 600 * 1024) {
            std::string line = kinds[random() % kinds.size()];
            if (random() % 500 == 0) {
                line += std::string(random() % (200 * 1024), 'x');  // a line longer than the buffer
            }
            const std::string& end = ends[random() % ends.size()];
            text += line + end;
            // What the line reads as: the LF and one CR before it are dropped.
            std::string read = line + end;
            read.pop_back();
            if (!read.empty() && read.back() == '\r') {
                read.pop_back();
            }
            if (startsWith(read, "DocumentRoot")) {
                expected += "DocumentRoot \"" + src + "\"";
            } else if (read != "<Directory />" && read != "<Directory \"cgi-bin\">" &&
                       startsWith(read, "<Directory \"")) {
                expected += "<Directory \"" + src + "\">";
            } else {
                expected += read;
            }
            expected += LINE_END;
        }
        if (round % 2 == 1) {
            text += "DocumentRoot unterminated";
            expected += "DocumentRoot \"" + src + "\"" + std::string(LINE_END);
        }
        const auto path = dir.path / "httpd.conf";
        testing::writeFile(path, text);
        LineReader in;
        ASSERT_TRUE(openLineReader(in, path.string()));
        EXPECT_TRUE(rewrittenFrom(in, src) == expected) << "round " << round;
    }
}

}  // namespace
}  // namespace docroot
