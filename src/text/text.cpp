#include "text/text.h"

#include <algorithm>
#include <cstdint>

namespace docroot {

std::string_view trimView(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

bool startsWith(std::string_view line, std::string_view tag) {
    return line.size() >= tag.size() && line.compare(0, tag.size(), tag) == 0;
}

bool startsWithNoCase(std::string_view line, std::string_view tag) {
    return line.size() >= tag.size() && equalsNoCase(line.substr(0, tag.size()), tag);
}

bool equalsNoCase(std::string_view one, std::string_view other) {
    return one.size() == other.size() && std::equal(one.begin(), one.end(), other.begin(), [](char a, char b) {
               return lowerAscii(a) == lowerAscii(b);
           });
}

std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

namespace {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

// The path without its trailing separators; a lone separator stays.
std::string_view withoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && isPathSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return path;
}

}  // namespace

bool samePath(std::string_view one, std::string_view other) {
    one = withoutTrailingSeparators(one);
    other = withoutTrailingSeparators(other);
    return std::equal(one.begin(), one.end(), other.begin(), other.end(), [](char a, char b) {
        return (isPathSeparator(a) && isPathSeparator(b)) || lowerAscii(a) == lowerAscii(b);
    });
}

namespace {
bool isStreamSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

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
        const std::size_t next = end == std::string_view::npos ? output.size() : end + 1;
        end = end == std::string_view::npos ? output.size() : end;
        if (end > from && output[end - 1] == '\r') {
            --end;
        }
        lines.emplace_back(output.substr(from, std::min(end - from, MAX_OUTPUT_LINE)));
        from = next;
    }
    return lines;
}

}  // namespace docroot
