#include "switching/rewrite.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "config_location/config_location.h"
#include "switching/config_check.h"
#include "switching/restart.h"
#include "text/platform.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view DOCUMENT_ROOT = "DocumentRoot";
constexpr std::string_view DIRECTORY_QUOTED = "<Directory \"";
constexpr std::string_view DIRECTORY_ROOT = "<Directory />";
constexpr std::string_view DIRECTORY_CGI = "<Directory \"cgi-bin\">";

constexpr std::string_view ERROR_READ = "Unable to open your HTTPD file. Please close it, or re-install. [Error #7]";
constexpr std::string_view ERROR_TEMP =
    "Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]";

bool isRewrittenHead(std::string_view line) {
    return line != DIRECTORY_ROOT && line != DIRECTORY_CGI && startsWith(line, DIRECTORY_QUOTED);
}

bool ruleApplies(std::string_view line) { return startsWith(line, DOCUMENT_ROOT) || isRewrittenHead(line); }

void writeLine(OutputFile& out, std::string_view line, std::string_view src) {
    if (startsWith(line, DOCUMENT_ROOT)) {
        put(out, "DocumentRoot \"");
        put(out, src);
        put(out, "\"");
    } else if (isRewrittenHead(line)) {
        put(out, DIRECTORY_QUOTED);
        put(out, src);
        put(out, "\">");
    } else {
        put(out, line);
    }
    put(out, LINE_END);
}

// Whether LINE_END carries a CR before its LF.
constexpr bool CR_IN_LINE_END = LINE_END.size() == 2;

// Whether the byte `c`, coming after `previous`, marks a line that may need
// more than a plain copy: it begins the line with 'D' or '<' (a rule can only
// match such a line), or it is the line's LF and the line's terminator is not
// LINE_END (the line is then written with another terminator).
bool isSuspect(char previous, char c) {
    return (previous == '\n' && (c == 'D' || c == '<')) || (c == '\n' && (previous == '\r') != CR_IN_LINE_END);
}

// The first suspect byte in [from, end), or `end`; `from` starts a line. Runs
// over the whole configuration, so it tests sixteen bytes at a time where the
// processor allows.
std::size_t nextSuspect(const char* data, std::size_t from, std::size_t end) {
    std::size_t at = from;
    if (at < end) {
        if (isSuspect('\n', data[at])) {
            return at;
        }
        ++at;
    }
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i letterD = _mm_set1_epi8('D');
    const __m128i lessThan = _mm_set1_epi8('<');
    for (; at + 16 <= end; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
        const __m128i starts =
            _mm_and_si128(_mm_cmpeq_epi8(previous, lineFeed),
                          _mm_or_si128(_mm_cmpeq_epi8(bytes, letterD), _mm_cmpeq_epi8(bytes, lessThan)));
        const __m128i afterCr = _mm_cmpeq_epi8(previous, carriageReturn);
        const __m128i lineFeeds = _mm_cmpeq_epi8(bytes, lineFeed);
        const __m128i otherEnds =
            CR_IN_LINE_END ? _mm_andnot_si128(afterCr, lineFeeds) : _mm_and_si128(afterCr, lineFeeds);
        const int mask = _mm_movemask_epi8(_mm_or_si128(starts, otherEnds));
        if (mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; at < end; ++at) {
        if (isSuspect(data[at - 1], data[at])) {
            return at;
        }
    }
    return end;
}

// Handles the complete lines left in the reader's buffer. Nearly every line
// of a configuration matches no rule and already ends in LINE_END, and is
// therefore written exactly as it was read: so only the suspect lines are
// looked at one by one, and the runs of lines between them go out in one
// piece, straight from the buffer.
void rewriteBufferedLines(LineReader& in, OutputFile& out, std::string_view src) {
    const char* data = in.buffer.data();
    const std::size_t end = in.end;
    std::size_t at = in.begin;  // always the start of a line
    std::size_t runStart = at;
    for (;;) {
        const std::size_t suspect = nextSuspect(data, at, end);
        if (suspect == end) {
            break;
        }
        if (data[suspect] == '\n') {
            // A line that no rule changes, ending in another terminator than
            // LINE_END: only the terminator is replaced, and its LF opens the next run.
            const std::size_t cr = suspect > at && data[suspect - 1] == '\r' ? 1 : 0;
            put(out, std::string_view(data + runStart, suspect - cr - runStart));
            put(out, LINE_END.substr(0, LINE_END.size() - 1));
            runStart = suspect;
            at = suspect + 1;
            continue;
        }
        const std::size_t lineStart = suspect;
        const auto* newline = static_cast<const char*>(std::memchr(data + lineStart, '\n', end - lineStart));
        if (newline == nullptr) {
            break;  // it runs on past the buffer
        }
        const auto lineEnd = static_cast<std::size_t>(newline - data);
        const std::size_t cr = lineEnd > lineStart && data[lineEnd - 1] == '\r' ? 1 : 0;
        const std::string_view line(data + lineStart, lineEnd - lineStart - cr);
        if (ruleApplies(line) || std::string_view(data + lineEnd - cr, cr + 1) != LINE_END) {
            put(out, std::string_view(data + runStart, lineStart - runStart));
            writeLine(out, line, src);
            runStart = lineEnd + 1;
        }
        at = lineEnd + 1;
    }
    // The lines end at the buffer's last LF; what follows it is left to nextLine.
    std::size_t linesEnd = end;
    while (linesEnd > at && data[linesEnd - 1] != '\n') {
        --linesEnd;
    }
    put(out, std::string_view(data + runStart, linesEnd - runStart));
    in.begin = linesEnd;
}

}  // namespace

void rewriteConfig(LineReader& in, OutputFile& out, std::string_view src) {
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

void switchProject(Console& console, std::string& httpdConfPath, const Project& project, ServiceManager& manager) {
    if (!isValidHttpdConf(httpdConfPath)) {
        say(console, "\nYour HTTPD File was not found. Please specify a new one:\n");
        httpdConfPath = askHttpdConfLocation(console);
    }
    bool readFailed = false;
    bool written = false;
    {
        LineReader in;
        if (!openLineReader(in, httpdConfPath)) {
            reportFatal(console, ERROR_READ);
        }
        OutputFile out;
        if (!createOutput(out, CONFIG_TEMP_FILE)) {
            reportFatal(console, ERROR_TEMP);
        }
        rewriteConfig(in, out, project.src);
        written = finishOutput(out);
        readFailed = in.failed;
    }
    // Until the replacement succeeds the configuration file is untouched.
    if (readFailed || !written) {
        platform::removeFile(CONFIG_TEMP_FILE);
        reportFatal(console, readFailed ? ERROR_READ : ERROR_TEMP);
    }
    // A configuration the server would refuse must not take the server down.
    if (!serverAcceptsConfig(console, httpdConfPath, CONFIG_TEMP_FILE)) {
        platform::removeFile(CONFIG_TEMP_FILE);
        return;
    }
    if (!replaceFile(CONFIG_TEMP_FILE, httpdConfPath)) {
        platform::removeFile(CONFIG_TEMP_FILE);
        reportFatal(console, ERROR_TEMP);
    }
    say(console, "\nHTTPD Modified! Project switched.\n");
    say(console, "\nRestarting WAMP Service, please wait...\n");
    restartService(console, manager, systemClock());
}

}  // namespace docroot
