// The first look at the lines: every level of vectors the processor has
// marks the same lines as the plain bytewise scan, and those are the lines
// that may begin with a name asked for, or are continued.
#include "apache/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace docroot {
namespace {

// As a reading of the view's directives, with <VirtualHost> followed and
// <Directory> heads handed on, makes it.
PairTable readerTable() {
    const std::vector<std::string_view> names = {"define", "documentroot", "listen"};
    const std::vector<std::string_view> sections = {"virtualhost"};
    const std::vector<std::string_view> heads = {"directory"};
    return readingTable(names, sections, heads);
}

struct Scan {
    std::uint32_t lines = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marks;  // start, lines before
};

Scan scan(ScanLevel level, std::string_view piece, const PairTable& table) {
    std::vector<LineMark> marks;
    Scan result;
    result.lines = markLinesFor(level)(piece, table, marks);
    for (const LineMark& mark : marks) {
        result.marks.emplace_back(mark.start, mark.linesBefore);
    }
    return result;
}

std::vector<ScanLevel> levelsHere() {
    std::vector<ScanLevel> levels;
    for (int level = 0; level <= static_cast<int>(bestScanLevel()); ++level) {
        levels.push_back(static_cast<ScanLevel>(level));
    }
    return levels;
}

TEST(LineScan, MarksTheLinesThatMayMatter) {
    const PairTable table = readerTable();
    const struct {
        const char* text;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> marks;
    } cases[] = {
        {"DocumentRoot /a\n# DocumentRoot\nServerName x\n", {{0, 0}}},
        {"  \t documentROOT /a\n", {{0, 0}}},
        {"Listen 80\n\n<VirtualHost *>\n</VirtualHost>\n</IfModule>\n", {{0, 0}, {11, 2}, {27, 3}}},
        {"</Directory>\n</\n</VirtualHost>\n", {{16, 2}}},
        {"Options \\\n  x\nLoadModule a b\n", {{0, 0}}},
        {"Options x \\\r\n", {{0, 0}}},
        {"\"DocumentRoot\" /a\n${X} y\n\fDefine\n", {{0, 0}, {18, 1}, {25, 2}}},
        {"\n\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const ScanLevel level : levelsHere()) {
            SCOPED_TRACE(static_cast<int>(level));
            EXPECT_EQ(scan(level, c.text, table).marks, c.marks);
        }
    }
}

// Lines of every length around the 64-byte blocks, made of the bytes the
// scan tells apart.
TEST(LineScan, EveryLevelMarksWhatThePlainScanMarks) {
    const PairTable table = readerTable();
    const std::string alphabet = " \t\r\\<</\"$DdLlOoVvEe#x\v";
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string piece;
        const std::size_t size = random() % 400;
        for (std::size_t i = 0; i < size; ++i) {
            piece.push_back(random() % 6 == 0 ? '\n' : alphabet[random() % alphabet.size()]);
        }
        piece.push_back('\n');
        const Scan plain = scan(ScanLevel::Portable, piece, table);
        for (const ScanLevel level : levelsHere()) {
            const Scan other = scan(level, piece, table);
            ASSERT_EQ(other.lines, plain.lines) << round;
            ASSERT_EQ(other.marks, plain.marks) << round;
        }
    }
}

}  // namespace
}  // namespace docroot
