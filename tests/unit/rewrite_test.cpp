#include "switching/rewrite.h"

#include <gtest/gtest.h>

#include <random>

#include "support/rewrite_reference.h"
#include "support/test_support.h"
#include "text/text.h"

namespace docroot {
namespace {

// What the rewrite writes, run a second time when the first pass asks for it.
template <typename MakeReader>
std::string rewrittenWith(MakeReader makeReader, const RewriteRules& rules) {
    HeadRule heads;
    std::string out;
    for (int pass = 1;; ++pass) {
        out.clear();
        LineReader in = makeReader();
        const bool settled = rewriteConfig(in, [&out](std::string_view text) { out.append(text); }, rules, heads);
        EXPECT_FALSE(in.failed());
        if (settled) {
            return out;
        }
        EXPECT_EQ(pass, 1) << "a second pass settles every head";
    }
}

// The lines a reader gives for `text`: split at LF, one CR before it dropped.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string rewritten(const std::string& text, std::string_view src) {
    return rewrittenWith([&text] { return readerFromText(text); }, RewriteRules{src, true, {}});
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
        {"<Directory \"c:/wamp/www/sub\">", "<Directory \"c:\\wamp\\www\\shop\">"},
        {"<Directory \"c:/wamp/bin/cgi-bin\">", "<Directory \"c:/wamp/bin/cgi-bin\">"},
        {"<Directory />", "<Directory />"},
        {"<Directory \"cgi-bin\">", "<Directory \"cgi-bin\">"},
        {"<Directory \"cgi-bin\" >", "<Directory \"cgi-bin\" >"},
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

// Files joined with LF, as read; and as the rewrite writes them.
std::string lf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const auto line : lines) {
        text.append(line).append("\n");
    }
    return text;
}

std::string written(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const auto line : lines) {
        text.append(line).append(LINE_END);
    }
    return text;
}

// A quoted head follows the project when it names one of the file's old
// document roots; the others keep their path.
TEST(RewriteConfig, RewritesTheHeadsThatNameAnOldDocumentRoot) {
    const std::string_view P = "DocumentRoot \"/p\"";
    const std::string_view H = "<Directory \"/p\">";
    const struct {
        const char* name;
        std::string read, written;
    } cases[] = {
        {"root with a trailing separator", lf({"DocumentRoot \"c:/wamp/www/\"", "<Directory \"c:/wamp/www\">"}),
         written({P, H})},
        {"head with one", lf({"DocumentRoot c:/wamp/www", "<Directory \"c:/wamp/www//\">"}), written({P, H})},
        {"the other separator, other case",
         lf({"DocumentRoot \"C:\\Wamp\\WWW\"", "<Directory \"c:/wamp/www/\">"}), written({P, H})},
        {"${VAR} paths", lf({"DocumentRoot \"${INSTALL_DIR}/www\"", "<Directory \"${INSTALL_DIR}/www/\">"}),
         written({P, H})},
        {"a cgi-bin folder, a sub-folder and an alias stay",
         lf({"DocumentRoot \"${SRVROOT}/htdocs\"", "<Directory \"${SRVROOT}/htdocs\">",
             "<Directory \"${SRVROOT}/cgi-bin\">", "<Directory \"${SRVROOT}/htdocs/sub\">",
             "<Directory \"${SRVROOT}/icons\">"}),
         written({P, H, "<Directory \"${SRVROOT}/cgi-bin\">", "<Directory \"${SRVROOT}/htdocs/sub\">",
                  "<Directory \"${SRVROOT}/icons\">"})},
        {"a head before its root", lf({"<Directory \"/old\">", "<Directory \"/other\">", "DocumentRoot \"/old\""}),
         written({H, "<Directory \"/other\">", P})},
        {"edited apart: every head but cgi-bin ones",
         lf({"DocumentRoot \"/new-root\"", "<Directory \"/old-root\">", "<Directory \"/srv/CGI-BIN/\">",
             "<Directory \"cgi-bin\">", "<Directory />"}),
         written({P, H, "<Directory \"/srv/CGI-BIN/\">", "<Directory \"cgi-bin\">", "<Directory />"})},
        {"indented heads and roots outside a virtual host stay",
         lf({"DocumentRoot \"/old\"", "  <Directory \"/old\">", "\tDocumentRoot \"/old\"", "<Directory \"/old\">"}),
         written({P, "  <Directory \"/old\">", "\tDocumentRoot \"/old\"", H})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewritten(c.read, "/p"), c.written) << c.name;
    }
}

// The blocks of the virtual hosts the server named: their DocumentRoot and
// the heads naming its root follow the project, indentation kept; other
// blocks and, in an included file, the lines outside them stay.
TEST(RewriteConfig, RewritesTheNamedVirtualHostsBlocks) {
    const std::string file = lf({
        "DocumentRoot \"/main\"",                    // 1
        "<VirtualHost *:80>",                        // 2
        "    ServerName other",                      // 3
        "    DocumentRoot \"/other\"",               // 4
        "</VirtualHost>",                            // 5
        "<VirtualHost *:80>",                        // 6
        "\t<Directory \"${INSTALL_DIR}/www/\">",     // 7
        "\t\tAllowOverride All",                     // 8
        "\t</Directory>",                            // 9
        "\t<Directory \"${INSTALL_DIR}/www/cgi\">",  // 10
        "\tdocumentroot ${INSTALL_DIR}/www",         // 11
        "  </virtualhost>",                          // 12
    });
    const std::string hostWritten[] = {
        "<VirtualHost *:80>", "\t<Directory \"/p\">", "\t\tAllowOverride All", "\t</Directory>",
        "\t<Directory \"${INSTALL_DIR}/www/cgi\">", "\tDocumentRoot \"/p\"", "  </virtualhost>"};
    const auto make = [&file] { return readerFromText(file); };

    std::string expected = written({"DocumentRoot \"/main\"", "<VirtualHost *:80>", "    ServerName other",
                                    "    DocumentRoot \"/other\"", "</VirtualHost>"});
    for (const auto& line : hostWritten) {
        expected.append(line).append(LINE_END);
    }
    EXPECT_EQ(rewrittenWith(make, RewriteRules{"/p", false, {6}}), expected) << "an included file";

    expected.replace(0, expected.find(LINE_END), "DocumentRoot \"/p\"");
    EXPECT_EQ(rewrittenWith(make, RewriteRules{"/p", true, {6}}), expected) << "httpd.conf itself";
}

TEST(RewriteConfig, KeepsTheNumberAndOrderOfLines) {
    const std::string in = "A\r\nDocumentRoot x\n\n<Directory \"y\">\nB\rC\nlast without end";
    const std::string expected = "A" + std::string(LINE_END) + "DocumentRoot \"/srv/b\"" + std::string(LINE_END) +
                                 std::string(LINE_END) + "<Directory \"/srv/b\">" + std::string(LINE_END) + "B\rC" +
                                 std::string(LINE_END) + "last without end" + std::string(LINE_END);
    EXPECT_EQ(rewritten(in, "/srv/b"), expected);
    EXPECT_EQ(rewritten("", "/srv/b"), "");
}

// Both lines get the path quoted as Apache reads it back (the quoting's
// own table is in quoting_test.cpp).
TEST(RewriteConfig, QuotesTheSourceForApache) {
    const std::string end(LINE_END);
    EXPECT_EQ(rewritten("DocumentRoot x\n<Directory \"y\">\n", R"(\\nas\web\shop\)"),
              R"(DocumentRoot "\\\nas\web\shop")" + end + R"(<Directory "\\\nas\web\shop">)" + end);
    EXPECT_EQ(rewritten("DocumentRoot x\n", R"(C:\)"), R"(DocumentRoot "C:\\")" + end);
}

// The rewrite copies the lines no rule touches in runs, straight from the
// read buffer, and learns the document roots on the way. Random files much
// larger than that buffer, with every kind of line and line end, must come
// out exactly as the rules say with every root known first: heads that
// name a root before or after it, and (in the later rounds, whose only root
// no head names) files whose heads and roots were edited apart.
TEST(RewriteConfig, MatchesTheLineRulesOnLargeRandomFiles) {
    const std::string src = "/srv/new";
    std::vector<std::string> kinds = {"<Directory \"/srv/old\">",
                                      "<Directory \"/SRV/Old/\">",
                                      "<Directory \"\\srv\\old\">",
                                      "<Directory \"/srv/old/cgi-bin\">",
                                      "<Directory \"/srv/other\">",
                                      "<Directory />",
                                      "<Directory \"cgi-bin\">",
                                      "<Directory \"cgi-bin\" >",
                                      "    DocumentRoot x",
                                      "    <Directory \"/srv/old\">",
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
    for (int round = 0; round < 4; ++round) {
        kinds.push_back(round < 2 ? "DocumentRoot \"/srv/old\"" : "DocumentRoot \"/srv/elsewhere\"");
        std::string text;
        while (text.size() < 600 * 1024) {
            std::string line = kinds[random() % kinds.size()];
            if (random() % 500 == 0) {
                line += std::string(random() % (200 * 1024), 'x');  // a line longer than the buffer
            }
            text += line + ends[random() % ends.size()];
        }
        if (round % 2 == 1) {
            text += "DocumentRoot unterminated";
        }
        kinds.pop_back();
        const std::string expected = testing::referenceRewrite(linesOf(text), src);
        testing::ScopedTempDir dir;
        const auto path = (dir.path / "httpd.conf").string();
        testing::writeFile(path, text);
        const std::string written = rewrittenWith(
            [&path] {
                LineReader in;
                EXPECT_TRUE(openLineReader(in, path));
                return in;
            },
            RewriteRules{src, true, {}});
        EXPECT_TRUE(written == expected) << "round " << round;
    }
}

}  // namespace
}  // namespace docroot
