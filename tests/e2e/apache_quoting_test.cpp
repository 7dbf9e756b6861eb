// The paths the switch writes, as Apache itself reads them back: Linux's
// apache2 parses a quoted argument with the same code as Apache on Windows,
// and `-t -D DUMP_RUN_CFG` prints the main DocumentRoot it read. The paths
// below are single folder names under the server's root (backslashes are
// letters to Linux), so each one exists as Apache requires.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "switching/rewrite.h"
#include "text/text.h"

namespace docroot::testing {
namespace {

constexpr const char* APACHE = "/usr/sbin/apache2";
constexpr const char* MODULES = "/usr/lib/apache2/modules";

// What `-t -D DUMP_RUN_CFG` prints as the main DocumentRoot; the run's whole
// output when it prints none.
std::string documentRootRead(const fs::path& conf, const fs::path& output) {
    fs::remove(output);
    SpawnSettings settings;
    settings.output = output;
    const int status = runCommand({APACHE, "-t", "-D", "DUMP_RUN_CFG", "-f", conf.string()}, settings,
                                  std::chrono::milliseconds(20000));
    const std::string printed = readFile(output);
    const std::string label = "Main DocumentRoot: \"";
    const auto at = printed.find(label);
    const auto end = printed.find("\"\n", at);
    if (status != 0 || at == std::string::npos || end == std::string::npos) {
        return "[status " + std::to_string(status) + "] " + printed;
    }
    return printed.substr(at + label.size(), end - at - label.size());
}

TEST(ApacheQuoting, ApacheReadsBackTheProjectsPath) {
    ASSERT_TRUE(fs::exists(APACHE)) << APACHE << " is missing: scripts/install-deps test installs it";
    ScopedTempDir dir;
    const fs::path root = dir.path / "server";
    const struct {
        const char* what;
        std::string stored;  // the project's path
        std::string folder;  // the folder Apache must read, relative to `root`
    } cases[] = {
        {"spaces", "my shop", "my shop"},
        {"UNC path", R"(\\nas\web\shop)", R"(\\nas\web\shop)"},
        {"UNC path with a trailing separator", R"(\\nas\web\shop\)", R"(\\nas\web\shop)"},
        {"trailing separators", R"(shop\\/)", "shop"},
        {"drive root", R"(C:\)", R"(C:\)"},
        {"drive root with a slash", "C:/", "C:/"},
        {"doubled backslashes inside", R"(a\\b\\\c)", R"(a\\b\\\c)"},
        {"quotes", R"(say "hi")", R"(say "hi")"},
        {"a backslash before a quote", R"(a\"b)", R"(a\"b)"},
        {"letters beyond ASCII", "caf\xC3\xA9 \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82 \xE8\xA1\xA8",
         "caf\xC3\xA9 \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82 \xE8\xA1\xA8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(root / c.folder);
        std::string config;
        for (const std::string& line : {
                 "ServerRoot \"" + root.string() + "\"",
                 std::string("ServerName 127.0.0.1"),
                 "PidFile \"" + (dir.path / "pid").string() + "\"",
                 "ErrorLog \"" + (dir.path / "error.log").string() + "\"",
                 "LoadModule mpm_event_module " + std::string(MODULES) + "/mod_mpm_event.so",
                 "LoadModule authz_core_module " + std::string(MODULES) + "/mod_authz_core.so",
                 std::string("DocumentRoot \"/srv/old\""),
                 std::string("<Directory \"/srv/old\">"),
                 std::string("    Require all granted"),
                 std::string("</Directory>"),
             }) {
            config += line + "\n";
        }
        const fs::path conf = dir.path / "httpd.conf";
        writeFile(conf, config);
        std::string rewritten;
        const TextSink sink = [&rewritten](std::string_view text) { rewritten.append(text); };
        const auto rewrite = rewriteConfiguration(conf.string(), nullptr, c.stored, [&](std::size_t) {
            rewritten.clear();
            return &sink;
        });
        ASSERT_EQ(rewrite.files.size(), 1u);
        writeFile(conf, rewritten);
        EXPECT_EQ(documentRootRead(conf, dir.path / "output.txt"), (root / c.folder).string()) << rewritten;
    }
}

}  // namespace
}  // namespace docroot::testing
