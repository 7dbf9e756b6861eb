#include "switching/rewrite.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/text.h"

namespace docroot {
namespace {

std::string rewritten(const std::string& text, std::string_view src) {
    testing::ScopedTempDir dir;
    const auto path = (dir.path / "out.cfg").string();
    LineReader in = readerFromText(text);
    OutputFile out;
    EXPECT_TRUE(createOutput(out, path));
    rewriteConfig(in, out, src);
    EXPECT_TRUE(finishOutput(out));
    return testing::readFile(path);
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

}  // namespace
}  // namespace docroot
