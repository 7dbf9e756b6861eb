// The dry run's diff, against what GNU diff -u prints for the same texts.
#include "text/unified_diff.h"

#include <gtest/gtest.h>

namespace docroot {
namespace {

std::string diffOf(const std::string& before, const std::string& after) {
    LineReader old = readerFromText(before);
    LineReader now = readerFromText(after);
    std::string text;
    EXPECT_TRUE(unifiedDiff(old, now, "old", "new", [&text](std::string_view piece) { text.append(piece); }));
    return text;
}

TEST(UnifiedDiff, ShowsEachChangeWithThreeLinesOfContextAsDiffDoes) {
    const std::string letters = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n";
    const std::string header = "--- old\n+++ new\n";
    const struct {
        const char* what;
        std::string before;
        std::string after;
        std::string diff;
    } cases[] = {
        {"the same lines", letters, letters, ""},
        {"only the line ends differ", "a\r\nb\r\n", "a\nb\n", ""},
        {"a line in the middle", letters, "a\nb\nc\nd\nE\nf\ng\nh\ni\nj\n",
         header + "@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n"},
        {"into an empty file", "", "x\n", header + "@@ -0,0 +1 @@\n+x\n"},
        {"all removed", "x\n", "", header + "@@ -1 +0,0 @@\n-x\n"},
        {"two changes far apart, the last one longer", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n",
         "A\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nN\nx\n",
         header + "@@ -1,4 +1,4 @@\n-a\n+A\n b\n c\n d\n@@ -11,4 +11,5 @@\n k\n l\n m\n-n\n+N\n+x\n"},
        {"two changes close together", letters, "a\nB\nc\nd\ne\nf\nG\nh\ni\nj\n",
         header + "@@ -1,10 +1,10 @@\n a\n-b\n+B\n c\n d\n e\n f\n-g\n+G\n h\n i\n j\n"},
        {"two lines become one", "a\nb\nc \\\n  d\ne\nf\n", "a\nb\nc d\ne\nf\n",
         header + "@@ -1,6 +1,5 @@\n a\n b\n-c \\\n-  d\n+c d\n e\n f\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diffOf(c.before, c.after), c.diff) << c.what;
    }
}

}  // namespace
}  // namespace docroot
