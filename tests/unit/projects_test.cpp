#include "projects/projects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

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
          {"Blog", "c:\\wamp\\www\\blog\\", "{PROJECT_NAME}Blog"}}},
        {"a UTF-8 byte order mark first",
         "\xEF\xBB\xBF{PROJECT_NAME}Caf\xC3\xA9\r\n{PROJECT_SRC}c:\\www\\caf\xC3\xA9\r\n",
         {{"Caf\xC3\xA9", "c:\\www\\caf\xC3\xA9", "{PROJECT_NAME}Caf\xC3\xA9"}}},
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
        {"a drive root as stored", "{PROJECT_NAME}A\n{PROJECT_SRC}c:\\\n", {{"A", "c:\\", "{PROJECT_NAME}A"}}},
        {"separators as stored", "{PROJECT_NAME}A\n{PROJECT_SRC}/srv/a//\n", {{"A", "/srv/a//", "{PROJECT_NAME}A"}}},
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

// The menu hands each load the list of the load before; what it held must
// not leak into the new list, whether that is longer or shorter.
TEST(ParseProjects, ReplacesEverythingARecycledListHeld) {
    LineReader first =
        readerFromText("{PROJECT_NAME}  Old name  \n{PROJECT_SRC}c:\\old\\\n{PROJECT_NAME}B\n{PROJECT_SRC}b\n");
    ProjectList projects = parseProjects(first);
    ASSERT_EQ(projects.size(), 2u);

    LineReader shorter = readerFromText("{PROJECT_NAME}N\n{PROJECT_SRC}/n\n");
    projects = parseProjects(shorter, std::move(projects));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].name, "N");
    EXPECT_EQ(projects[0].src, "/n");
    EXPECT_EQ(projects[0].nameLine, "{PROJECT_NAME}N");

    LineReader longer = readerFromText("{PROJECT_NAME}X\n{PROJECT_SRC}x\n{PROJECT_NAME}Y\n{PROJECT_SRC}y\n");
    projects = parseProjects(longer, std::move(projects));
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[1].name, "Y");
    EXPECT_EQ(projects[1].nameLine, "{PROJECT_NAME}Y");

    LineReader empty = readerFromText("");
    EXPECT_TRUE(parseProjects(empty, std::move(projects)).empty());
}

// Read as bytes, a UTF-16 file would hold no entry and pass for an empty
// list; it is refused instead, and the outcome says why.
TEST(LoadProjects, RefusesAUtf16File) {
    testing::ScopedTempDir dir;
    const DataFolder data(dir.path.string());
    for (const std::string& mark : {std::string("\xFF\xFE"), std::string("\xFE\xFF")}) {
        testing::writeFile(data.projectFile(), mark + std::string("{\0P\0R\0O\0", 8));
        const LoadedProjects loaded = loadProjects(data);
        EXPECT_FALSE(loaded.read);
        EXPECT_EQ(loaded.error.path, data.projectFile());
        EXPECT_EQ(loaded.error.reason, UTF16_REASON);
    }
    testing::writeFile(data.projectFile(), "\xEF\xBB\xBF{PROJECT_NAME}A\n{PROJECT_SRC}a\n");
    const LoadedProjects loaded = loadProjects(data);
    EXPECT_TRUE(loaded.read);
    EXPECT_EQ(loaded.projects.size(), 1u);
}

}  // namespace
}  // namespace docroot
