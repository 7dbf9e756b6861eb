#include "text/text.h"

#include <gtest/gtest.h>

#include <optional>

namespace docroot {
namespace {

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

TEST(SamePath, SeparatorsAlikeTrailingOnesIgnoredLettersWithoutCase) {
    const struct {
        std::string_view one, other;
        bool expected;
    } cases[] = {
        {"c:\\wamp\\www", "c:/wamp/www", true},
        {"C:\\Wamp\\WWW\\", "c:/wamp/www", true},
        {"/srv/shop//", "/srv/shop", true},
        {"/", "//", true},
        {"/srv/shop", "/srv/shop2", false},
        {"/srv/shop", "/srv/sho", false},
        {"/srv/shop", "/srv", false},
        {"/srv/a b", "/srv/a_b", false},
        {"/", "", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(samePath(c.one, c.other), c.expected) << c.one << " | " << c.other;
        EXPECT_EQ(samePath(c.other, c.one), c.expected) << c.other << " | " << c.one;
    }
}

}  // namespace
}  // namespace docroot
