// The paths of a configuration as the server takes them.
#include "apache/config_paths.h"

#include <gtest/gtest.h>

namespace docroot {
namespace {

// Paths compare as the server takes them: relative ones from the server
// root, cleaned; letters as samePath compares them.
TEST(ConfigPaths, ComparesPathsAsTheServerTakesThem) {
    const struct {
        const char* serverRoot;
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {"/srv/apache", "htdocs", "/srv/apache/htdocs/", true},
        {"C:/wamp64/bin/apache", "htdocs", "C:\\wamp64\\bin\\apache\\htdocs", true},
        {"C:/wamp64/bin/apache", "../../www", "c:/wamp64/www", true},
        {"", "c:\\wamp\\www\\", "c:/wamp/www", true},
        {"", "/srv//www/./x/../y", "/srv/www/y", true},
        {"", "/../srv", "/srv", true},
        {"", "C:\\wamp\\..\\..\\www", "c:/www", true},
        {"", "//nas/web", "/nas/web", false},
        {"", "\\\\nas\\web\\", "//nas/web", true},
        {"", "../x", "x", false},
        {"", "/srv/www/sub", "/srv/www", false},
        {"", "/srv/www", "/srv/www2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameConfigPath(c.serverRoot, c.one, c.other), c.same) << c.one << " " << c.other;
    }
    // Letter case follows samePath.
    EXPECT_EQ(sameConfigPath("", "C:/Wamp/WWW/", "c:\\wamp\\www"), samePath("C:/Wamp/WWW", "c:/wamp/www"));
    EXPECT_EQ(configPath("/srv", "C:/x"), "C:/x");
    EXPECT_EQ(configPath("/srv", "\\x"), "\\x");
    EXPECT_EQ(configPath("/srv/", "x"), "/srv/x");
    EXPECT_EQ(configPath("", "x"), "x");
}

}  // namespace
}  // namespace docroot
