/*
 * Finds, replaces and removes a run of whole lines by byte offsets. The range that findMarked
 * returns, with its end exclusive, holds only for the text it was given, so withMarked and
 * withoutMarked must get that same text.
 */
#include "switching/marked_lines.h"

#include "text/text.h"

namespace docroot {

namespace {

// The line from `at` without its end, and where the next one begins.
std::string_view lineAt(std::string_view text, std::size_t at, std::size_t& next) {
    const std::size_t feed = text.find('\n', at);
    next = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string_view line = text.substr(at, (feed == std::string_view::npos ? text.size() : feed) - at);
    // On a last line without a line feed, a carriage return belongs to the content and stays.
    if (feed != std::string_view::npos && line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string joined(const std::vector<std::string>& lines, std::string_view end, bool lastEnded) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text.append(lines[i]);
        if (i + 1 < lines.size() || lastEnded) {
            text.append(end);
        }
    }
    return text;
}

}  // namespace

std::string_view lineEndIn(std::string_view text) {
    const std::size_t feed = text.find('\n');
    // With no line end to follow, the default is used; otherwise the first line decides for all.
    if (feed == std::string_view::npos) {
        return LINE_END;
    }
    return feed > 0 && text[feed - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

std::optional<MarkedLines> findMarked(std::string_view text, const LineTest& first, const LineTest& last,
                                      std::size_t maxLines) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = 0;
        if (!first(lineAt(text, at, next))) {
            at = next;
            continue;
        }
        std::size_t end = next;
        // The first line counts too, so a maxLines of 2 looks at one line more.
        for (std::size_t count = 1; count < maxLines && end < text.size(); ++count) {
            std::size_t after = 0;
            const bool ends = last(lineAt(text, end, after));
            end = after;
            if (ends) {
                return MarkedLines{at, end};
            }
        }
        // Resumes directly below the failed start, so a second start within the lines just
        // searched is still found.
        at = next;
    }
    return std::nullopt;
}

std::string withMarked(std::string_view text, const std::optional<MarkedLines>& marked,
                       const std::vector<std::string>& lines) {
    const std::string_view end = lineEndIn(text);
    if (marked) {
        const bool ended = marked->end > marked->begin && text[marked->end - 1] == '\n';
        return std::string(text.substr(0, marked->begin))
            .append(joined(lines, end, ended))
            .append(text.substr(marked->end));
    }
    if (text.empty() || text.back() == '\n') {
        return std::string(text).append(joined(lines, end, true));
    }
    // The last line stays unended, as the text was: "k\na" with x and y becomes "k\na\nx\ny".
    return std::string(text).append(end).append(joined(lines, end, false));
}

std::string withoutMarked(std::string_view text, const MarkedLines& marked) {
    std::size_t begin = marked.begin;
    // Takes off the line end that withMarked put before the lines, so that example returns to
    // "k\na".
    if (marked.end == text.size() && marked.end > marked.begin && text.back() != '\n' && begin > 0) {
        begin -= begin >= 2 && text.substr(begin - 2, 2) == "\r\n" ? 2 : 1;
    }
    return std::string(text.substr(0, begin)).append(text.substr(marked.end));
}

}  // namespace docroot
