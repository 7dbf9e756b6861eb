#include "apache/quoting.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace docroot
