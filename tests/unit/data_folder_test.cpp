// Where the data folder is found when the user names it. The folders found
// from the working folder and beside the program are the transcript tests'
// (they need the program run elsewhere).
#include "files/data_folder.h"

#include <gtest/gtest.h>

#include "os/file.h"
#include "support/test_support.h"

namespace docroot::testing {
namespace {

TEST(FindDataFolder, ANamedFolderIsTheOneAndOnlyPlaceLookedAt) {
    ScopedTempDir temp;
    const std::string tools = (temp.path / "tools").string();
    const std::string location = (temp.path / "location").string();
    const std::string empty = (temp.path / "empty").string();
    for (const auto& folder : {tools, location, empty}) {
        fs::create_directories(folder);
    }
    writeFile(fs::path(tools) / "projects.cfg", "");
    writeFile(fs::path(location) / "httpd.cfg", "");      // either file makes it the tool's
    const std::string variable = "\"" + location + "\"";  // cmd.exe's `set NAME="C:\x"` keeps the quotes
    const struct {
        const char* what;
        std::optional<std::string> option;
        const char* variable;
        std::string found;  // empty: none
    } cases[] = {
        {"the option", tools, nullptr, tools},
        {"the variable", std::nullopt, variable.c_str(), location},
        {"the option wins over the variable", tools, variable.c_str(), tools},
        {"a named folder without the files", empty, nullptr, ""},
        {"the option names it even where the variable names one that would do", empty, variable.c_str(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFolder folder = findDataFolder(c.option, c.variable, "/nowhere/docroot-switch");
        EXPECT_EQ(folder.found(), !c.found.empty());
        if (folder.found()) {
            EXPECT_EQ(folder.path(), c.found);
        } else {
            EXPECT_EQ(folder.lookedAt(), std::vector<std::string>{os::absolutePath(empty)});
        }
    }
}

}  // namespace
}  // namespace docroot::testing
