#include "text/text.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/test_support.h"

namespace docroot {
namespace {

using testing::ON_WINDOWS;

TEST(Trim, RemovesOnlySpacesAtBothEnds) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"", ""},        {"   ", ""},    {"  a b  ", "a b"}, {"\ta\t", "\ta\t"},
        {" a\r", "a\r"}, {"abc", "abc"}, {" x", "x"},        {"x ", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.in), c.out) << '"' << c.in << '"';
    }
}

// A path as Explorer's "Copy as path" or a file dropped onto the console
// gives it, or typed with stray blanks.
TEST(TypedPath, TrimsBlanksAndRemovesOnePairOfQuotes) {
    const struct {
        std::string_view typed, path;
    } cases[] = {
        {"C:\\wamp\\www", "C:\\wamp\\www"},
        {"\"C:\\Program Files\\Apache\\conf\\httpd.conf\"", "C:\\Program Files\\Apache\\conf\\httpd.conf"},
        {" \t \"C:\\my shop\" \t", "C:\\my shop"},
        {"\t/srv/www ", "/srv/www"},
        {"\" padded inside \"", " padded inside "},
        {"\"\"C:\\x\"\"", "\"C:\\x\""},
        {"\"C:\\x", "\"C:\\x"},
        {"C:\\x\"", "C:\\x\""},
        {"\"", "\""},
        {"\"\"", ""},
        {" \t ", ""},
        {"a \" b", "a \" b"},
        {"\"x\"\r", "\"x\"\r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typedPath(c.typed), c.path) << c.typed;
    }
}

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\t\r", true},
        {"caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82 \xE8\xA1\xA8\xE7\xA4\xBA",
         true},                               // café Проект 表示
        {"\xF0\x9F\x98\x80", true},           // U+1F600
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
        {"Caf\xE9", false},                   // code page 1252
        {"\xCF\xF0\xEE\xE5\xEA\xF2", false},  // code page 1251
        {"\x95\x5C\x8E\xA6", false},          // code page 932
        {"\x80", false},                      // continuation alone
        {"\xC3", false},                      // cut short
        {"\xE8\xA1", false},                  // cut short
        {"\xC0\xAF", false},                  // overlong
        {"\xE0\x80\xAF", false},              // overlong
        {"\xED\xA0\x80", false},              // surrogate
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xC3\xA9\xFF", false},
        {"\xE8\xA1\x41", false},  // third byte not a continuation
        // Longer text is looked at in words of ASCII first.
        {"0123456789abcdef0123\xE9", false},
        {"0123456789abcdef\xE9"
         "0123456789abcdef",
         false},
        {"0123456789abcdef\xC3\xA9"
         "0123456789abcdef",
         true},
        {"01234567\xC3", false},
        {"\xC3\xA9"
         "01234567",
         true},
        {"\xC3\xA9"
         "0123456\xC3",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << ::testing::PrintToString(std::string(c.text));
    }
}

TEST(StartsWith, IsAnExactByteForBytePrefixTest) {
    const struct {
        std::string_view line, tag;
        bool expected;
    } cases[] = {
        {"DocumentRoot \"x\"", "DocumentRoot", true}, {"DocumentRootX", "DocumentRoot", true},
        {"DocumentRoot", "DocumentRoot", true},       {"DocumentRoo", "DocumentRoot", false},
        {" DocumentRoot", "DocumentRoot", false},     {"\tDocumentRoot", "DocumentRoot", false},
        {"documentroot", "DocumentRoot", false},      {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startsWith(c.line, c.tag), c.expected) << c.line;
    }
}

TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanningInsertedText) {
    const struct {
        std::string_view text, pattern, replacement, expected;
    } cases[] = {
        {"{PROJECT_NAME}Shop", "{PROJECT_NAME}", "", "Shop"},
        {"{PROJECT_NAME}Old{PROJECT_NAME}New", "{PROJECT_NAME}", "", "OldNew"},
        {"a{PROJECT_NAME}", "{PROJECT_NAME}", "", "a"},
        {"none here", "{X}", "", "none here"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abab", "ab", "b", "bb"},
        {"{{X}}", "{X}", "", "{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
    }
}

TEST(ParseChoice, ReadsLikeFormattedIntegerExtraction) {
    const struct {
        std::string_view line;
        std::optional<int> expected;
    } cases[] = {
        {"5", 5},
        {"05", 5},
        {"   5", 5},
        {"\t5", 5},
        {"5x", 5},
        {"2abc", 2},
        {"+3", 3},
        {"-1", -1},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"x5", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseChoice(c.line), c.expected) << '"' << c.line << '"';
    }
}

// Names as people mean them, with full case folding; where Windows' own
// comparison and Unicode's folding part, the row says which gives what.

TEST(SameName, IgnoresLetterCaseAsUnicodeFoldsIt) {
    const struct {
        std::string_view one, other;
        bool expected;
    } cases[] = {
        {"Shop", "SHOP", true},
        {"Shop", "Shops", false},
        {"Тест", "тест", true},
        {"Café", "CAFÉ", true},
        {"caf\xC3\xA9", "CAFE\xCC\x81", true},  // é composed, É decomposed
        {"Café", "Cafe", false},
        {"ΟΔΟΣ", "οδος", true},  // final sigma
        {"ΟΔΟΣ", "οδός", false},
        {"STRASSE", "straße", true},
        {"STRAẞE", "strasse", true},
        {"I", "i", true},
        {"I", "ı", false},  // Turkish dotless i
        {"i", "İ", false},  // Turkish dotted capital I
        {"ı", "İ", false},
        {"İ", "i\xCC\x87", true},
        {"Те\xC2\xADст", "Тест", true},  // an invisible soft hyphen
        {"ſ", "S", !ON_WINDOWS},         // the long s: Windows keeps it apart
        {"", "", true},
        {"Тест", "", false},
        // Not UTF-8 (a line from before the tool used it): ASCII letters alone.
        {"Caf\xE9", "CAF\xE9", true},
        {"Caf\xE9", "CAF\xC9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameName(c.one, c.other), c.expected) << c.one << " | " << c.other;
        EXPECT_EQ(sameName(c.other, c.one), c.expected) << c.other << " | " << c.one;
        if (c.expected) {
            EXPECT_TRUE(nameBeginsWith(c.one, c.other)) << c.one << " | " << c.other;
            EXPECT_TRUE(nameBeginsWith(c.other, c.one)) << c.other << " | " << c.one;
        }
    }
}

TEST(NameBeginsWith, ComparesTheBeginningAsSameNameDoes) {
    const struct {
        std::string_view name, beginning;
        bool expected;
    } cases[] = {
        {"Shop", "sh", true},
        {"Shop", "", true},
        {"Shop", "Shopping", false},
        {"Тест", "те", true},
        {"Straße", "STRASS", true},
        {"Café", "CAFE", false},
        {"Cafe\xCC\x81", "cafe", false},  // decomposed é: still not an e
        {"ΟΔΟΣ", "οδο", true},
        {"Те\xC2\xADст", "тес", true},
        // Folded, "straße" is "strasse" and "İ" is "i" and a dot: Windows'
        // search takes neither apart.
        {"Straße", "STRAS", !ON_WINDOWS},
        {"İstanbul", "i", !ON_WINDOWS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameBeginsWith(c.name, c.beginning), c.expected) << c.name << " | " << c.beginning;
    }
}

}  // namespace
}  // namespace docroot
