// The first look at a configuration's lines: which of them may hold a
// directive the reading wants, found without a look at each line of its
// own, in the widest vectors the processor has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace docroot {

// How a line that matters may begin (past its indentation): with the first
// two characters of a name asked for, in any case; with '<' and the first
// of a section's; with '$', a quote, VT or FF, followed by anything.
class PairTable {
public:
    void addName(std::string_view name);
    void addAnyAfter(char first);
    // Where "</" begins a line, the third character too: a section
    // followed, or a quote or definition.
    void addEndOf(char first);
    bool has(char first, char second) const {
        const std::size_t index = pairIndex(first, second);
        return (bits_[index / 64] >> (index % 64) & 1) != 0;
    }
    // Whether the line past its indentation at `text` (which holds at least
    // `size` bytes, its LF included where it has one) may matter.
    bool matters(const char* text, std::size_t size) const {
        const auto firstClass = firstClass_[static_cast<unsigned char>(text[0])];
        if (firstClass != PAIRS) {
            return firstClass == ANY_AFTER;
        }
        const char second = size > 1 ? text[1] : '\0';
        if (!has(text[0], second)) {
            return false;
        }
        return text[0] != '<' || second != '/' || (size > 2 && endThird_[static_cast<unsigned char>(text[2])]);
    }

    // The same for a line that goes on to an LF after `text[0]`, without a
    // branch on the bytes: the scan asks this of nearly every line.
    bool mattersBeforeLineFeed(const char* text) const {
        const auto first = static_cast<unsigned char>(text[0]);
        const auto second = static_cast<unsigned char>(text[1]);
        // "</" is followed by at least the LF.
        const auto third = static_cast<unsigned char>(text[1 + static_cast<int>(second == '/')]);
        const bool unfollowedEnd = (first == '<') & (second == '/') & !endThird_[third];
        return has(text[0], text[1]) & !unfollowedEnd;
    }

private:
    static std::size_t pairIndex(char first, char second) {
        return static_cast<std::size_t>(static_cast<unsigned char>(first)) * 256 + static_cast<unsigned char>(second);
    }
    void set(char first, char second);

    // What the first character alone says: no line begins so, any does, or
    // the pair tells.
    enum FirstClass : std::uint8_t { NONE, ANY_AFTER, PAIRS };
    std::array<std::uint64_t, 256 * 256 / 64> bits_{};
    std::array<FirstClass, 256> firstClass_{};
    std::array<bool, 256> endThird_{};
};

// The table of a reading that hands on the plain directives `names`,
// follows the sections `sections` and hands on the heads of `heads` (each
// by its lower-case name, a section's without '<'): besides those, a line
// that begins with a quote, '$', VT or FF, and one that begins "<" or "</"
// with a quote, '$' or '/' (whose name only a closer look can tell).
PairTable readingTable(std::span<const std::string_view> names, std::span<const std::string_view> sections,
                       std::span<const std::string_view> heads);

// A line that needs a closer look: where it starts, and how many lines of
// its piece come before it.
struct LineMark {
    std::uint32_t start = 0;
    std::uint32_t linesBefore = 0;
};

// Finds the lines of `piece` (each ending in an LF) that need a closer look:
// those that may begin with a directive the reading wants (by the first
// two characters past the indentation) and those continued with '\'. Every
// other line is passed over without a look of its own, sixty-four bytes at a
// time. Returns the number of lines.
using MarkLines = std::uint32_t (*)(std::string_view piece, const PairTable& interesting,
                                    std::vector<LineMark>& marks);

// The vectors a scan uses: every level gives the same marks.
enum class ScanLevel { Portable, Sse2, Avx2, Avx512 };
// The widest the processor running the program has.
ScanLevel bestScanLevel();
MarkLines markLinesFor(ScanLevel level);

}  // namespace docroot
