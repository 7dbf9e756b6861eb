#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace docroot {
namespace {

std::vector<std::string> allLines(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (readLine(reader, line)) {
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsAtLineFeedsAndDropsOnlyTheCarriageReturnBeforeOne) {
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"\n\n", {"", ""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        LineReader reader = readerFromText(c.text);
        EXPECT_EQ(allLines(reader), c.lines) << ::testing::PrintToString(c.text);
    }
}

// Lines longer than the reader's buffer, and a CR LF split between two
// buffer fills, read back whole from a real file.
TEST(LineReader, ReadsFilesWithLinesLongerThanItsBuffer) {
    testing::ScopedTempDir dir;
    const std::string longLine(300 * 1024 + 7, 'x');
    Lines expected;
    std::string text;
    for (std::size_t shift = 0; shift < 3; ++shift) {
        // Put a CR LF exactly across a 128 KiB boundary in one of the passes.
        const std::string line(128 * 1024 - 1 - shift, 'a' + static_cast<char>(shift));
        text += line + "\r\n";
        expected.push_back(line);
    }
    text += longLine + "\n\n" + longLine;
    expected.insert(expected.end(), {longLine, "", longLine});
    const auto path = dir.path / "big.txt";
    testing::writeFile(path, text);

    OpenedReader file = openLineReader(path.string());
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(allLines(file.reader), expected);
    EXPECT_FALSE(file.reader.failed());
}

// Windows editors put a byte order mark before UTF-8 text; a reader skips
// it, and tells of it and of a UTF-16 one.
TEST(LineReader, SkipsAUtf8ByteOrderMarkAndTellsOfMarks) {
    const std::string mark(UTF8_BYTE_ORDER_MARK);
    const std::string utf16le("\xFF\xFE", 2);
    const std::string utf16be("\xFE\xFF", 2);
    const std::string nul(1, '\0');
    const struct {
        std::string text;
        ByteOrderMark mark;
        Lines lines;
    } cases[] = {
        {mark + "DocumentRoot x\r\n", ByteOrderMark::Utf8, {"DocumentRoot x"}},
        {mark, ByteOrderMark::Utf8, {}},
        {mark + mark + "a", ByteOrderMark::Utf8, {mark + "a"}},
        {mark.substr(0, 2), ByteOrderMark::None, {mark.substr(0, 2)}},
        {mark.substr(0, 2) + "x\n", ByteOrderMark::None, {mark.substr(0, 2) + "x"}},
        {"a\n" + mark + "b\n", ByteOrderMark::None, {"a", mark + "b"}},
        {utf16le + "a" + nul + "\n" + nul, ByteOrderMark::Utf16, {utf16le + "a" + nul, nul}},
        {utf16be + nul + "a", ByteOrderMark::Utf16, {utf16be + nul + "a"}},
        {"", ByteOrderMark::None, {}},
    };
    testing::ScopedTempDir dir;
    const auto path = dir.path / "marked.txt";
    for (const auto& c : cases) {
        LineReader text = readerFromText(c.text);
        EXPECT_EQ(text.byteOrderMark(), c.mark) << ::testing::PrintToString(c.text);
        EXPECT_EQ(allLines(text), c.lines) << ::testing::PrintToString(c.text);
        // From a file, where the start is read only when asked for.
        testing::writeFile(path, c.text);
        OpenedReader file = openLineReader(path.string());
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(allLines(file.reader), c.lines) << ::testing::PrintToString(c.text);
        EXPECT_EQ(file.reader.byteOrderMark(), c.mark) << ::testing::PrintToString(c.text);
    }
}

// Notepad saves UTF-16 with a mark or, as "UTF-16 LE" in some tools,
// without one: then its NUL bytes tell it.
TEST(LineReader, TellsUtf16TextWithOrWithoutAMark) {
    const std::string nul(1, '\0');
    const std::string utf16le = "{" + nul + "P" + nul + "R" + nul + "O" + nul + "\r" + nul + "\n" + nul;
    const std::string ahead(200 * 1024, 'x');  // past the first block read from a file
    const struct {
        std::string text;
        bool utf16;
    } cases[] = {
        {"\xFF\xFE" + utf16le, true},
        {"\xFE\xFF" + nul + "{", true},
        {utf16le, true},
        {nul + "C" + nul + ":", true},  // big-endian
        {"{PROJECT_NAME}Shop\n" + nul, true},
        {"{PROJECT_NAME}Shop\r\n{PROJECT_SRC}c:\\www\r\n", false},
        {std::string(UTF8_BYTE_ORDER_MARK) + "Caf\xC3\xA9\n", false},
        {"Caf\xE9\n", false},
        {"", false},
        {ahead + nul, false},
    };
    testing::ScopedTempDir dir;
    const auto path = dir.path / "data.cfg";
    for (const auto& c : cases) {
        testing::writeFile(path, c.text);
        OpenedReader file = openLineReader(path.string());
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(file.reader.isUtf16(), c.utf16) << ::testing::PrintToString(c.text.substr(0, 40));
        if (c.text.size() < ahead.size()) {
            LineReader text = readerFromText(c.text);
            EXPECT_EQ(text.isUtf16(), c.utf16) << ::testing::PrintToString(c.text);
        }
    }
}

TEST(LineReader, RefusesMissingFilesAndDirectories) {
    testing::ScopedTempDir dir;
    const std::string missing = (dir.path / "missing").string();
    const OpenedReader none = openLineReader(missing);
    EXPECT_FALSE(none.opened);
    EXPECT_EQ(none.error.path, missing);
    EXPECT_TRUE(os::isNotFound(none.error.code));
    const OpenedReader folder = openLineReader(dir.path.string());
    EXPECT_FALSE(folder.opened);
    EXPECT_NE(folder.error.code, 0);
}

}  // namespace
}  // namespace docroot
