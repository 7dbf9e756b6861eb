#include "switching/rewrite.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view DOCUMENT_ROOT = "DocumentRoot";
constexpr std::string_view DIRECTORY_QUOTED = "<Directory \"";
constexpr std::string_view DIRECTORY_ROOT = "<Directory />";
constexpr std::string_view DIRECTORY_CGI = "<Directory \"cgi-bin\">";

bool isRewrittenHead(std::string_view line) {
    return line != DIRECTORY_ROOT && line != DIRECTORY_CGI && startsWith(line, DIRECTORY_QUOTED);
}

bool ruleApplies(std::string_view line) { return startsWith(line, DOCUMENT_ROOT) || isRewrittenHead(line); }

void writeLine(const TextSink& out, std::string_view line, std::string_view src) {
    if (startsWith(line, DOCUMENT_ROOT)) {
        out("DocumentRoot \"");
        out(src);
        out("\"");
    } else if (isRewrittenHead(line)) {
        out(DIRECTORY_QUOTED);
        out(src);
        out("\">");
    } else {
        out(line);
    }
    out(LINE_END);
}

// Whether the byte `c`, coming after `previous`, marks a line that may need
// more than a plain copy: it begins the line with 'D' or '<' (a rule can only
// match such a line), or it is the line's LF and the line's terminator is not
// LINE_END (the line is then written with another terminator).
bool isSuspect(char previous, char c, bool crInLineEnd) {
    return (previous == '\n' && (c == 'D' || c == '<')) || (c == '\n' && (previous == '\r') != crInLineEnd);
}

// The first suspect byte in [from, end), or `end`; `from` starts a line. Runs
// over the whole configuration, so it tests sixteen bytes at a time where the
// processor allows.
std::size_t nextSuspect(const char* data, std::size_t from, std::size_t end, bool crInLineEnd) {
    std::size_t at = from;
    if (at < end) {
        if (isSuspect('\n', data[at], crInLineEnd)) {
            return at;
        }
        ++at;
    }
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i letterD = _mm_set1_epi8('D');
    const __m128i lessThan = _mm_set1_epi8('<');
    // An LF is suspect after a CR when LINE_END has none, and otherwise
    // when it comes without one.
    const __m128i flip = _mm_set1_epi8(crInLineEnd ? static_cast<char>(-1) : 0);
    for (; at + 16 <= end; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
        const __m128i starts =
            _mm_and_si128(_mm_cmpeq_epi8(previous, lineFeed),
                          _mm_or_si128(_mm_cmpeq_epi8(bytes, letterD), _mm_cmpeq_epi8(bytes, lessThan)));
        const __m128i afterCr = _mm_cmpeq_epi8(previous, carriageReturn);
        const __m128i lineFeeds = _mm_cmpeq_epi8(bytes, lineFeed);
        const __m128i otherEnds = _mm_and_si128(lineFeeds, _mm_xor_si128(afterCr, flip));
        const int mask = _mm_movemask_epi8(_mm_or_si128(starts, otherEnds));
        if (mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; at < end; ++at) {
        if (isSuspect(data[at - 1], data[at], crInLineEnd)) {
            return at;
        }
    }
    return end;
}

// Handles the complete lines the reader has buffered. Nearly every line of
// a configuration matches no rule and already ends in LINE_END, and is
// therefore written exactly as it was read: so only the suspect lines are
// looked at one by one, and the runs of lines between them go out in one
// piece, straight from the buffer.
void rewriteBufferedLines(LineReader& in, const TextSink& out, std::string_view src) {
    const std::string_view lines = in.bufferedLines();
    const char* data = lines.data();
    const std::size_t end = lines.size();
    const bool crInLineEnd = LINE_END.size() == 2;
    std::size_t at = 0;  // always the start of a line
    std::size_t runStart = at;
    for (;;) {
        const std::size_t suspect = nextSuspect(data, at, end, crInLineEnd);
        if (suspect == end) {
            break;
        }
        if (data[suspect] == '\n') {
            // A line that no rule changes, ending in another terminator than
            // LINE_END: only the terminator is replaced, and its LF opens the next run.
            const std::size_t cr = suspect > at && data[suspect - 1] == '\r' ? 1 : 0;
            out(std::string_view(data + runStart, suspect - cr - runStart));
            out(LINE_END.substr(0, LINE_END.size() - 1));
            runStart = suspect;
            at = suspect + 1;
            continue;
        }
        // Every buffered line ends in an LF.
        const std::size_t lineStart = suspect;
        const auto lineEnd = lines.find('\n', lineStart);
        const std::size_t cr = lineEnd > lineStart && data[lineEnd - 1] == '\r' ? 1 : 0;
        const std::string_view line(data + lineStart, lineEnd - lineStart - cr);
        if (ruleApplies(line) || std::string_view(data + lineEnd - cr, cr + 1) != LINE_END) {
            out(std::string_view(data + runStart, lineStart - runStart));
            writeLine(out, line, src);
            runStart = lineEnd + 1;
        }
        at = lineEnd + 1;
    }
    out(std::string_view(data + runStart, end - runStart));
    in.consume(end);
}

}  // namespace

void rewriteConfig(LineReader& in, const TextSink& out, std::string_view src) {
    std::string_view line;
    for (;;) {
        rewriteBufferedLines(in, out, src);
        // The line that runs over the end of the buffer, read on into the next fill.
        if (!nextLine(in, line)) {
            return;
        }
        writeLine(out, line, src);
    }
}

}  // namespace docroot
