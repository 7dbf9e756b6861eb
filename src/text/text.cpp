/*
 * Trims, checks, compares and splits text held as bytes. isValidUtf8 decides which way several
 * others go: lineInUtf8 converts a line only when the check fails, and sameName and nameBeginsWith
 * use Unicode case rules only when both texts pass it and at least one is not ASCII. trimView and
 * typedPath return views into the caller's text, which must outlive them.
 */
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "os/encoding.h"
#include "os/text_case.h"

namespace docroot {

// Only spaces are cut; tabs stay, unlike in typedPath.
std::string_view trimView(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

std::string_view typedPath(std::string_view typed) {
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    std::string_view path = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    // The size check keeps a lone quote from counting as both the opening and the closing one. One
    // pair is removed, and blanks inside it stay.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
        path = path.substr(1, path.size() - 2);
    }
    return path;
}

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Gives the index of the first byte, so for a two-byte control character that of its C2. Tab and
// line feed count as control characters, while C2 A0, the no-break space, does not. The bytes are
// made unsigned because a signed char above 0x7F would be negative and pass as below 0x20.
std::size_t controlCharacterAt(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte < 0x20 || byte == 0x7F ||
            (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
             static_cast<unsigned char>(text[i + 1]) >= 0x80)) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // The bulk of any line is ASCII: sixteen bytes at a time, then eight,
        // the last ones with the eight that end the text.
        std::uint64_t words[2] = {};
        if (size - i >= sizeof words) {
            // memcpy, because the position need not be aligned for a 64-bit read. The mask picks
            // the top bit of each byte, which ASCII leaves clear.
            std::memcpy(words, bytes + i, sizeof words);
            if (((words[0] | words[1]) & 0x8080808080808080ULL) == 0) {
                i += sizeof words;
                continue;
            }
        }
        std::uint64_t word = 0;
        if (size >= sizeof word) {
            // With 21 bytes and i at 16, only 5 are left, so bytes 13 to 20 are loaded: some are
            // looked at twice, but none past the end is read. Texts shorter than 8 bytes go byte
            // by byte below.
            const bool last = size - i < sizeof word;
            std::memcpy(&word, bytes + (last ? size - sizeof word : i), sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                if (last) {
                    return true;
                }
                i += sizeof word;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        // The block held a non-ASCII byte somewhere, not necessarily here; step over one ASCII
        // byte and try the blocks again.
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must lie
        // in, which rules out overlong forms, surrogates and values past U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would spell U+0000 in three bytes, and ED A0 80 would be the surrogate
            // U+D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 followed by 80 to 8F would fit in three bytes, and F4 90 80 80 would be U+110000.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is tested first: it rejects a sequence cut off by the end of the text and
        // keeps the read of the second byte in bounds.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// `room` is written only when the line is converted. The result then points into it and holds only
// until `room` changes or goes away.
std::string_view lineInUtf8(std::string_view line, std::string& room) {
    if (isValidUtf8(line)) {
        return line;
    }
    room = os::legacyToUtf8(line);
    return room;
}

bool startsWith(std::string_view line, std::string_view tag) {
    return line.size() >= tag.size() && line.compare(0, tag.size(), tag) == 0;
}

bool startsWithNoCase(std::string_view line, std::string_view tag) {
    return line.size() >= tag.size() && equalsNoCase(line.substr(0, tag.size()), tag);
}

bool equalsNoCase(std::string_view one, std::string_view other) {
    // The sizes must be compared first, since std::equal reads as many characters of `other` as
    // `one` has.
    return one.size() == other.size() && std::equal(one.begin(), one.end(), other.begin(), [](char a, char b) {
               return lowerAscii(a) == lowerAscii(b);
           });
}

namespace {
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where both are ASCII the rules agree, and the ASCII one is quicker.
bool comparesAsUnicode(std::string_view one, std::string_view other) {
    return !(isAscii(one) && isAscii(other)) && isValidUtf8(one) && isValidUtf8(other);
}
}  // namespace

bool sameName(std::string_view one, std::string_view other) {
    return comparesAsUnicode(one, other) ? os::sameTextIgnoringCase(one, other) : equalsNoCase(one, other);
}

bool nameBeginsWith(std::string_view name, std::string_view beginning) {
    return comparesAsUnicode(name, beginning) ? os::beginsIgnoringCase(name, beginning)
                                              : startsWithNoCase(name, beginning);
}

std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would match at `from` again and again without moving it, and the loop would
    // not end.
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        // The search goes on behind the match in the source, so replacements are not searched
        // again: "aaa" with "aa" replaced by "a" gives "aa".
        from = at + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

namespace {
bool isStreamSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

// Reads a leading number and ignores what follows it: " 12abc" gives 12, while "abc", "-" and an
// empty line give nothing.
std::optional<int> parseChoice(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isStreamSpace(line[i])) {
        ++i;
    }
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    if (i == line.size() || line[i] < '0' || line[i] > '9') {
        return std::nullopt;
    }
    // Accumulate the magnitude; anything beyond 2^31 cannot fit either way.
    std::int64_t magnitude = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (line[i] - '0');
        // The limit is 2147483648, one above the largest int, so that -2147483648 gets through;
        // the same magnitude without a minus is refused below. Testing after each digit also keeps
        // a long run of digits from overflowing the 64-bit value.
        if (magnitude > std::int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::vector<std::string> firstLines(std::string_view output, std::size_t maxLines) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < output.size() && lines.size() < maxLines) {
        auto end = output.find('\n', from);
        // The next start is fixed before `end` is moved back for a CR or the line is shortened, so
        // neither shifts the following line. For "a\r\nb\n" the lines are "a" and "b"; the final
        // LF starts no empty third one.
        const std::size_t next = end == std::string_view::npos ? output.size() : end + 1;
        end = end == std::string_view::npos ? output.size() : end;
        // On an empty line the character before `end` belongs to the line before, or does not
        // exist, hence the first test.
        if (end > from && output[end - 1] == '\r') {
            --end;
        }
        lines.emplace_back(output.substr(from, std::min(end - from, MAX_OUTPUT_LINE)));
        from = next;
    }
    return lines;
}

}  // namespace docroot
