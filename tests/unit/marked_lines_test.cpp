#include "switching/marked_lines.h"

#include <gtest/gtest.h>

#include "text/text.h"

namespace docroot {
namespace {

constexpr std::string_view BEGIN = "# begin";
constexpr std::string_view END = "# end";

std::optional<MarkedLines> found(std::string_view text) {
    return findMarked(
        text, [](std::string_view line) { return line == BEGIN; }, [](std::string_view line) { return line == END; },
        10);
}

// Lines put in and taken out again give back every byte, whatever the
// text's line ends and however its last line ends; they come in its own.
TEST(MarkedLines, TakenOutGiveBackEveryByte) {
    const struct {
        std::string text, added;
    } cases[] = {
        {"", std::string("# begin").append(LINE_END).append("one").append(LINE_END).append("# end").append(LINE_END)},
        {"a\n", "a\n# begin\none\n# end\n"},
        // Without a line end of its own, the platform's.
        {"a", std::string("a").append(LINE_END).append("# begin").append(LINE_END).append("one").append(LINE_END).append("# end")},
        {"a\r\nb\r\n", "a\r\nb\r\n# begin\r\none\r\n# end\r\n"},
        {"a\r\nb", "a\r\nb\r\n# begin\r\none\r\n# end"},
        {"a\n\n", "a\n\n# begin\none\n# end\n"},
    };
    for (const auto& c : cases) {
        const std::string added = withMarked(c.text, found(c.text), {"# begin", "one", "# end"});
        EXPECT_EQ(added, c.added) << c.text;
        const auto marked = found(added);
        ASSERT_TRUE(marked) << c.text;
        EXPECT_EQ(withoutMarked(added, *marked), c.text);
    }
}

// Found again, they are replaced where they stand, their last line ending
// as before; a begin without its end near it is no block.
TEST(MarkedLines, ReplacedWhereTheyStand) {
    const std::string text = "a\r\n# begin\r\none\r\n# end\r\nz\r\n";
    EXPECT_EQ(withMarked(text, found(text), {"# begin", "two", "three", "# end"}),
              "a\r\n# begin\r\ntwo\r\nthree\r\n# end\r\nz\r\n");
    const std::string last = "a\n# begin\none\n# end";
    EXPECT_EQ(withMarked(last, found(last), {"# begin", "# end"}), "a\n# begin\n# end");
    EXPECT_FALSE(found("# begin\n" + std::string(20, '\n') + "# end\n"));
    EXPECT_FALSE(found("# end\n# begin\n"));
}

}  // namespace
}  // namespace docroot
