#include "switching/rewrite.h"

#include <gtest/gtest.h>

#include <random>

#include "support/rewrite_reference.h"
#include "support/test_support.h"

namespace docroot {
namespace {

struct Rewritten {
    std::string text;  // the copy, or the file as it was where nothing changed
    ConfigRewrite rewrite;
    int copiesBegun = 0;
};

// httpd.conf with `text`, switched alone to `project`.
Rewritten rewritten(const std::string& text, std::string_view project) {
    testing::ScopedTempDir dir;
    const auto path = (dir.path / "httpd.conf").string();
    testing::writeFile(path, text);
    Rewritten result;
    const TextSink sink = [&result](std::string_view piece) { result.text.append(piece); };
    result.rewrite = rewriteConfiguration(path, nullptr, project, [&](std::size_t file) {
        EXPECT_EQ(file, 0u);
        result.text.clear();
        ++result.copiesBegun;
        return &sink;
    });
    EXPECT_TRUE(result.rewrite.read.read);
    if (result.rewrite.files.empty()) {
        result.text = text;
    }
    return result;
}

TEST(AppendReplacement, KeepsIndentationNameAndLineEnds) {
    const std::string quoted = "\"/p\"";
    const struct {
        std::string lines;
        bool head;
        std::string expected;
    } cases[] = {
        {"DocumentRoot \"/old\"\n", false, "DocumentRoot \"/p\"\n"},
        {"  \tdocumentroot /old\r\n", false, "  \tdocumentroot \"/p\"\r\n"},
        {"DOCUMENTROOT /old", false, "DOCUMENTROOT \"/p\""},
        {"<Directory /old>\n", true, "<Directory \"/p\">\n"},
        {"    <directory \"/old/\" >\r\n", true, "    <directory \"/p\">\r\n"},
        {"\"DocumentRoot\" /old\n", false, "\"DocumentRoot\" \"/p\"\n"},
        {"${DR} /old\n", false, "${DR} \"/p\"\n"},
        // Continued lines are left empty, so that every line keeps its number.
        {"  DocumentRoot \\\r\n    \"/old\" \\\n\r\n", false, "  DocumentRoot \"/p\"\r\n\n\r\n"},
        {"\t\\\nDocumentRoot /old\n", false, "\tDocumentRoot \"/p\"\n\n"},
        {"<Directory \\\n/old>", true, "<Directory \"/p\">\n"},
        {" \rDocumentRoot\r/old\n", false, " DocumentRoot \"/p\"\n"},
    };
    for (const auto& c : cases) {
        std::string replacement = "kept:";
        appendReplacement(c.lines, quoted, c.head, replacement);
        EXPECT_EQ(replacement, "kept:" + c.expected) << c.lines;
    }
}

// Every byte but those of the changed lines stays: line ends of every kind,
// a byte order mark, a last line without an end.
TEST(RewriteConfiguration, KeepsEveryOtherByte) {
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"CR LF", "# x\r\nDocumentRoot /old\r\n<Directory /old>\r\n</Directory>\r\n",
         "# x\r\nDocumentRoot \"/p\"\r\n<Directory \"/p\">\r\n</Directory>\r\n"},
        {"LF", "# x\nDocumentRoot /old\n\n", "# x\nDocumentRoot \"/p\"\n\n"},
        {"mixed, a CR alone, no end at the end", "A\r\nB\rC\n  DocumentRoot x\r\nlast",
         "A\r\nB\rC\n  DocumentRoot \"/p\"\r\nlast"},
        {"the last line changed, without an end", "ServerName x\nDocumentRoot x", "ServerName x\nDocumentRoot \"/p\""},
        {"a byte order mark",
         "\xEF\xBB\xBF"
         "DocumentRoot x\r\n",
         "\xEF\xBB\xBF"
         "DocumentRoot \"/p\"\r\n"},
        {"trailing blanks and tabs elsewhere", "ServerName x \t\nDocumentRoot x\n",
         "ServerName x \t\nDocumentRoot \"/p\"\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewritten(c.text, "/p").text, c.expected) << c.what;
    }
    const auto unchanged = rewritten("ServerName x\r\n<Directory /old>\n", "/p");
    EXPECT_TRUE(unchanged.rewrite.files.empty());
    EXPECT_EQ(unchanged.copiesBegun, 0) << "no copy of a file that does not change";
}

// The path as Apache reads it back (the quoting's own table is in quoting_test.cpp).
TEST(RewriteConfiguration, QuotesTheProjectForApache) {
    EXPECT_EQ(rewritten("DocumentRoot x\n<Directory x>\n", R"(\\nas\web\shop\)").text,
              "DocumentRoot \"\\\\\\nas\\web\\shop\"\n<Directory \"\\\\\\nas\\web\\shop\">\n");
    EXPECT_EQ(rewritten("DocumentRoot x\n", R"(C:\)").text, "DocumentRoot \"C:\\\\\"\n");
}

TEST(RewriteConfiguration, NamesTheFileItCouldNotRead) {
    const auto rewrite = rewriteConfiguration("/nonexistent/httpd.conf", nullptr, "/p", {});
    EXPECT_FALSE(rewrite.read.read);
    EXPECT_EQ(rewrite.read.error.path, "/nonexistent/httpd.conf");
}

// The reader passes over plain lines sixty-four bytes at a time: a line
// that matters must be found wherever it begins in such a block, after an
// indentation that runs over from the block before, or when its continuation
// is split between two.
TEST(RewriteConfiguration, FindsTheLinesThatMatterAcrossBlocks) {
    for (std::size_t shift = 0; shift < 140; ++shift) {
        const std::string filler = "#" + std::string(shift, 'x') + "\n";
        for (const std::string indentation : {"", "  ", "\t\t\t\t\t\t\t\t\t\t"}) {
            const std::string text =
                filler + indentation + "DocumentRoot /old\n# a\n" + indentation + "Alias /a \\\r\nDocumentRoot /kept\n";
            EXPECT_EQ(rewritten(text, "/p").text, filler + indentation + "DocumentRoot \"/p\"\n# a\n" + indentation +
                                                      "Alias /a \\\r\nDocumentRoot /kept\n")
                << shift << " " << indentation.size();
        }
    }
}

// The rewrite copies the lines no rule touches in runs, straight from the
// read buffer, decides as it reads and reads again where it decided too
// early. Random files much larger than that buffer, with every kind of
// line and line end, lines longer than the buffer and lines continued
// across its end, must come out exactly as the plain version of the rules
// says.
TEST(RewriteConfiguration, MatchesThePlainRulesOnLargeRandomFiles) {
    const std::vector<std::string> kinds = {"DocumentRoot \"/srv/old\"",
                                            "  documentroot /srv/old/",
                                            "<Directory \"/srv/old\">",
                                            "<directory /SRV/old>",
                                            "<Directory \\srv\\old\\>",
                                            "<Directory \"/srv/old/cgi-bin\">",
                                            "<Directory />",
                                            "<Directory ${OLD}>",
                                            "Define OLD /srv/old",
                                            "Define OLD /srv/other",
                                            "</Directory>",
                                            "<VirtualHost *:80>",
                                            "</VirtualHost>",
                                            "ServerName localhost",
                                            "ServerName shop.test",
                                            "DocumentRoot /srv/host",
                                            "<Directory /srv/host>",
                                            "Listen 80",
                                            "Listen 127.0.0.1:81",
                                            "<VirtualHost 127.0.0.1:81>",
                                            "# DocumentRoot \\",
                                            "DocumentRoot \\",
                                            "  \\",
                                            "\"/srv/old\"",
                                            "<IfModule x>",
                                            "</IfModule>",
                                            "ServerRoot /srv",
                                            "DocumentRoot old",
                                            "D",
                                            "<",
                                            "",
                                            "\r",
                                            "Listen 80\r",
                                            "\tAllowOverride All",
                                            "ServerAlias 127.0.0.1"};
    // Most lines of a real file matter to no rule.
    const std::vector<std::string> plain = {"# The main configuration file of the server.",
                                            "",
                                            "    Require all granted",
                                            "\tAllowOverride All",
                                            "LoadModule alias_module modules/mod_alias.so",
                                            "  # DocumentRoot /commented",
                                            "AddType text/html .shtml",
                                            "   "};
    const std::vector<std::string> ends = {"\n", "\r\n", "\r\r\n"};
    std::mt19937 random(20261216);
    for (int round = 0; round < 6; ++round) {
        std::string text = round % 3 == 0 ? "\xEF\xBB\xBF" : "";
        while (text.size() < 600 * 1024) {
            std::string line = random() % 4 != 0 ? plain[random() % plain.size()] : kinds[random() % kinds.size()];
            if (random() % 400 == 0) {
                line += std::string(random() % (200 * 1024), 'x');  // a line longer than the buffer
            }
            text += line + ends[random() % ends.size()];
        }
        if (round % 2 == 1) {
            text += "DocumentRoot unterminated";
        }
        const std::string expected = testing::referenceRewrite(text, "/srv/new");
        const auto result = rewritten(text, "/srv/new");
        EXPECT_TRUE(result.text == expected) << "round " << round;
    }
}

}  // namespace
}  // namespace docroot
