#include "projects/projects.h"

#include <gtest/gtest.h>

namespace docroot {
namespace {

struct Expected {
    std::string name, src, nameLine;
};

TEST(ParseProjects, TakesEntriesOfANameLineDirectlyFollowedByASourceLine) {
    const struct {
        const char* what;
        std::string text;
        std::vector<Expected> projects;
    } cases[] = {
        {"empty file", "", {}},
        {"blank lines only", "\n\n\n", {}},
        {"as the tool writes it",
         "\n{PROJECT_NAME}Shop\n{PROJECT_SRC}c:\\wamp\\www\\shop\n\n{PROJECT_NAME}Blog\n{PROJECT_SRC}c:"
         "\\wamp\\www\\blog\\\n",
         {{"Shop", "c:\\wamp\\www\\shop", "{PROJECT_NAME}Shop"},
          {"Blog", "c:\\wamp\\www\\blog", "{PROJECT_NAME}Blog"}}},
        {"CR LF line ends", "{PROJECT_NAME}A\r\n{PROJECT_SRC}c:\\a\r\n", {{"A", "c:\\a", "{PROJECT_NAME}A"}}},
        {"no final line end", "{PROJECT_NAME}A\n{PROJECT_SRC}/srv/a", {{"A", "/srv/a", "{PROJECT_NAME}A"}}},
        {"name line last", "{PROJECT_NAME}A\n{PROJECT_SRC}a\n{PROJECT_NAME}B\n", {{"A", "a", "{PROJECT_NAME}A"}}},
        {"two name lines in a row",
         "{PROJECT_NAME}A\n{PROJECT_NAME}B\n{PROJECT_SRC}s\n",
         {{"B", "s", "{PROJECT_NAME}B"}}},
        {"empty line between", "{PROJECT_NAME}A\n\n{PROJECT_SRC}s\n", {}},
        {"source line alone", "{PROJECT_SRC}s\n{PROJECT_NAME}A\n{PROJECT_SRC}t\n", {{"A", "t", "{PROJECT_NAME}A"}}},
        {"note between", "{PROJECT_NAME}A\nnote\n{PROJECT_SRC}s\n", {}},
        {"spaces kept in nameLine",
         "{PROJECT_NAME}  Shop  \n{PROJECT_SRC}  s  \n",
         {{"Shop", "s", "{PROJECT_NAME}  Shop  "}}},
        {"tag twice",
         "{PROJECT_NAME}Old{PROJECT_NAME}New\n{PROJECT_SRC}s\n",
         {{"OldNew", "s", "{PROJECT_NAME}Old{PROJECT_NAME}New"}}},
        {"indented name line", " {PROJECT_NAME}A\n{PROJECT_SRC}s\n", {}},
        {"three characters lose the separator",
         "{PROJECT_NAME}A\n{PROJECT_SRC}c:\\\n",
         {{"A", "c:", "{PROJECT_NAME}A"}}},
        {"two characters keep it", "{PROJECT_NAME}A\n{PROJECT_SRC}c/\n", {{"A", "c/", "{PROJECT_NAME}A"}}},
        {"only one separator goes", "{PROJECT_NAME}A\n{PROJECT_SRC}/srv/a//\n", {{"A", "/srv/a/", "{PROJECT_NAME}A"}}},
        {"empty name and source", "{PROJECT_NAME}\n{PROJECT_SRC}\n", {{"", "", "{PROJECT_NAME}"}}},
        {"a same-named entry twice",
         "{PROJECT_NAME}A\n{PROJECT_SRC}1\n{PROJECT_NAME}A\n{PROJECT_SRC}2\n",
         {{"A", "1", "{PROJECT_NAME}A"}, {"A", "2", "{PROJECT_NAME}A"}}},
    };
    for (const auto& c : cases) {
        LineReader reader = readerFromText(c.text);
        const ProjectList projects = parseProjects(reader);
        ASSERT_EQ(projects.size(), c.projects.size()) << c.what;
        for (std::size_t i = 0; i < projects.size(); ++i) {
            EXPECT_EQ(projects[i].name, c.projects[i].name) << c.what;
            EXPECT_EQ(projects[i].src, c.projects[i].src) << c.what;
            EXPECT_EQ(projects[i].nameLine, c.projects[i].nameLine) << c.what;
        }
    }
}

}  // namespace
}  // namespace docroot
