#include "apache/line_scan.h"

#include <algorithm>
#include <bit>
#include <string>

#include "apache/vocabulary.h"
#include "text/text.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define DOCROOT_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace docroot {

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The number of bits set: as a few operations where the processor may lack
// an instruction for it.
int bitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// The white space the scan passes over before a line's first word: the
// server's, but LF, which ends the line, and VT and FF, rare enough that a
// line that begins with them gets a closer look (readingTable).
constexpr char SCAN_BLANKS[] = {' ', '\t', '\r'};

bool isScanBlank(char c) { return c == SCAN_BLANKS[0] || c == SCAN_BLANKS[1] || c == SCAN_BLANKS[2]; }

// Where, in a block of up to 64 bytes, the line feeds, the blanks
// (SCAN_BLANKS) and the backslashes are: bit i for byte i.
struct BlockMasks {
    std::uint64_t lineFeeds = 0;
    std::uint64_t blanks = 0;
    std::uint64_t backslashes = 0;
};

BlockMasks bytewiseMasks(const char* data, std::size_t size) {
    BlockMasks masks;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        masks.lineFeeds |= data[i] == '\n' ? bit : 0;
        masks.blanks |= isScanBlank(data[i]) ? bit : 0;
        masks.backslashes |= data[i] == '\\' ? bit : 0;
    }
    return masks;
}

// The scan itself, the same at every level: `fullMasks` gives the masks of
// 64 bytes, `count` counts bits. Inlined into each level's function, it is
// compiled with the instructions of that level.
template <typename FullMasks, typename Count>
[[gnu::always_inline]] inline std::uint32_t markLinesWith(std::string_view piece, const PairTable& interesting,
                                                         std::vector<LineMark>& marks, FullMasks fullMasks,
                                                         Count count) {
    const char* data = piece.data();
    marks.clear();
    std::uint32_t lines = 0;
    std::size_t lineStart = 0;  // of the line the block begins in
    bool inIndentation = true;  // the bytes of the current line so far are blanks
    for (std::size_t block = 0; block < piece.size(); block += 64) {
        const std::size_t length = std::min<std::size_t>(64, piece.size() - block);
        const std::uint64_t valid = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
        const BlockMasks masks = length == 64 ? fullMasks(data + block) : bytewiseMasks(data + block, length);
        // The first byte past the indentation of each line: the addition
        // carries a bit at the start of each indentation to its end.
        const std::uint64_t starts = ((masks.lineFeeds << 1) | (inIndentation ? 1 : 0)) & valid;
        const std::uint64_t indented = starts & masks.blanks;
        const std::uint64_t sum = masks.blanks + indented;
        // The next block begins a line, or the indentation of one.
        inIndentation = sum < masks.blanks || (masks.lineFeeds >> 63) != 0;
        std::uint64_t firsts = ((sum & ~masks.blanks) | (starts & ~masks.blanks)) & valid & ~masks.lineFeeds;
        std::uint64_t events = 0;
        for (; firsts != 0; firsts &= firsts - 1) {
            const int bit = std::countr_zero(firsts);
            const char* first = data + block + static_cast<std::size_t>(bit);
            // Not an LF: the piece goes on to one.
            events |= static_cast<std::uint64_t>(interesting.mattersBeforeLineFeed(first)) << bit;
        }
        for (std::uint64_t backslashes = masks.backslashes; backslashes != 0; backslashes &= backslashes - 1) {
            const int bit = std::countr_zero(backslashes);
            const std::size_t next = block + static_cast<std::size_t>(bit) + 1;
            if (data[next] == '\n' || (data[next] == '\r' && next + 1 < piece.size() && data[next + 1] == '\n')) {
                events |= std::uint64_t{1} << bit;
            }
        }
        for (; events != 0; events &= events - 1) {
            // The line of the event: after the last line feed before it.
            const std::uint64_t before = masks.lineFeeds & ((events & -events) - 1);
            const std::size_t start =
                before == 0 ? lineStart : block + static_cast<std::size_t>(64 - std::countl_zero(before));
            const auto mark =
                LineMark{static_cast<std::uint32_t>(start), lines + static_cast<std::uint32_t>(count(before))};
            if (marks.empty() || marks.back().start != mark.start) {
                marks.push_back(mark);
            }
        }
        const std::uint64_t lineFeeds = masks.lineFeeds & valid;
        lines += static_cast<std::uint32_t>(count(lineFeeds));
        if (lineFeeds != 0) {
            lineStart = block + static_cast<std::size_t>(64 - std::countl_zero(lineFeeds));
        }
    }
    return lines;
}

std::uint32_t markLinesPortable(std::string_view piece, const PairTable& interesting, std::vector<LineMark>& marks) {
    return markLinesWith(
        piece, interesting, marks, [](const char* data) { return bytewiseMasks(data, 64); }, bitCount);
}

#ifdef DOCROOT_X86_VECTORS

std::uint64_t bitsOf(int mask, unsigned shift) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(mask)) << shift;
}

std::uint32_t markLinesSse2(std::string_view piece, const PairTable& interesting, std::vector<LineMark>& marks) {
    const auto masksOf = [](const char* data) {
        BlockMasks masks;
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            const __m128i blanks =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(SCAN_BLANKS[0])),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(SCAN_BLANKS[1]))),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(SCAN_BLANKS[2])));
            masks.lineFeeds |= bitsOf(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))), 16 * part);
            masks.blanks |= bitsOf(_mm_movemask_epi8(blanks), 16 * part);
            masks.backslashes |= bitsOf(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))), 16 * part);
        }
        return masks;
    };
    return markLinesWith(piece, interesting, marks, masksOf, bitCount);
}

[[gnu::target("avx2,popcnt,bmi")]] std::uint32_t markLinesAvx2(std::string_view piece,
                                                                      const PairTable& interesting,
                                                                      std::vector<LineMark>& marks) {
    const auto masksOf = [](const char* data) __attribute__((target("avx2"))) {
        BlockMasks masks;
        for (unsigned part = 0; part < 2; ++part) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * part));
            const __m256i blanks =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(SCAN_BLANKS[0])),
                                                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(SCAN_BLANKS[1]))),
                                _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(SCAN_BLANKS[2])));
            masks.lineFeeds |=
                bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))), 32 * part);
            masks.blanks |= bitsOf(_mm256_movemask_epi8(blanks), 32 * part);
            masks.backslashes |=
                bitsOf(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\'))), 32 * part);
        }
        return masks;
    };
    return markLinesWith(piece, interesting, marks, masksOf,
                         [](std::uint64_t bits) __attribute__((target("popcnt"))) { return std::popcount(bits); });
}

[[gnu::target("avx512f,avx512bw,popcnt,bmi")]] std::uint32_t markLinesAvx512(std::string_view piece,
                                                                                     const PairTable& interesting,
                                                                                     std::vector<LineMark>& marks) {
    const auto masksOf = [](const char* data) __attribute__((target("avx512f,avx512bw"))) {
        const __m512i bytes = _mm512_loadu_si512(data);
        BlockMasks masks;
        masks.lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
        masks.blanks = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(SCAN_BLANKS[0])) |
                       _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(SCAN_BLANKS[1])) |
                       _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(SCAN_BLANKS[2]));
        masks.backslashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\\'));
        return masks;
    };
    return markLinesWith(piece, interesting, marks, masksOf,
                         [](std::uint64_t bits) __attribute__((target("popcnt"))) { return std::popcount(bits); });
}

#endif

}  // namespace

void PairTable::addName(std::string_view name) {
    if (name.size() >= 2) {
        for (const char first : {lowerAscii(name[0]), upperAscii(name[0])}) {
            for (const char second : {lowerAscii(name[1]), upperAscii(name[1])}) {
                set(first, second);
            }
        }
    }
}

void PairTable::addAnyAfter(char first) {
    for (int second = 0; second < 256; ++second) {
        set(first, static_cast<char>(second));
    }
    firstClass_[static_cast<unsigned char>(first)] = ANY_AFTER;
}

void PairTable::addEndOf(char first) {
    endThird_[static_cast<unsigned char>(lowerAscii(first))] = true;
    endThird_[static_cast<unsigned char>(upperAscii(first))] = true;
}

void PairTable::set(char first, char second) {
    const std::size_t index = pairIndex(first, second);
    bits_[index / 64] |= std::uint64_t{1} << (index % 64);
    auto& firstClass = firstClass_[static_cast<unsigned char>(first)];
    firstClass = firstClass == ANY_AFTER ? ANY_AFTER : PAIRS;
}

PairTable readingTable(std::span<const std::string_view> names, std::span<const std::string_view> sections,
                       std::span<const std::string_view> heads) {
    PairTable table;
    for (const auto name : names) {
        table.addName(name);
    }
    // A line that begins with a quote or a definition (whose name only a
    // closer look can tell), or with white space the scan does not pass over.
    table.addAnyAfter(DEFINITION_MARK);
    for (const char c : QUOTES) {
        table.addAnyAfter(c);
    }
    for (const char c : WHITE_SPACE) {
        if (c != '\n' && !isScanBlank(c)) {
            table.addAnyAfter(c);
        }
    }
    // '<' and the first letter of each section asked for; "</" and that
    // of each followed.
    for (const auto name : sections) {
        table.addName(std::string("<").append(name.substr(0, 1)));
        table.addEndOf(name.empty() ? '/' : name[0]);
    }
    for (const auto name : heads) {
        table.addName(std::string("<").append(name.substr(0, 1)));
    }
    // "<" or "</" followed by '/', a definition or a quote.
    for (const char c : {'/', DEFINITION_MARK, QUOTES[0], QUOTES[1]}) {
        table.addName(std::string("<") + c);
        table.addEndOf(c);
    }
    return table;
}

ScanLevel bestScanLevel() {
#ifdef DOCROOT_X86_VECTORS
    static const ScanLevel best = [] {
        __builtin_cpu_init();
        const bool bits = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
        if (bits && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
            return ScanLevel::Avx512;
        }
        if (bits && __builtin_cpu_supports("avx2")) {
            return ScanLevel::Avx2;
        }
        return ScanLevel::Sse2;
    }();
    return best;
#else
    return ScanLevel::Portable;
#endif
}

MarkLines markLinesFor(ScanLevel level) {
#ifdef DOCROOT_X86_VECTORS
    switch (level) {
        case ScanLevel::Avx512:
            return markLinesAvx512;
        case ScanLevel::Avx2:
            return markLinesAvx2;
        case ScanLevel::Sse2:
            return markLinesSse2;
        case ScanLevel::Portable:
            break;
    }
#else
    (void)level;
#endif
    return markLinesPortable;
}

}  // namespace docroot
