#include "apache/config_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace docroot {

namespace {

// Deeper than any configuration; the server itself stops at 128 levels.
constexpr int MAX_INCLUDE_DEPTH = 128;
// The line of the next Include of a file that includes nothing more.
constexpr int NO_INCLUDE = std::numeric_limits<int>::max();
constexpr std::uint64_t COPY_CHUNK = 128 * 1024;

constexpr std::string_view DEFINE = "define";
constexpr std::string_view UNDEFINE = "undefine";
constexpr std::string_view SERVER_ROOT = "serverroot";
constexpr std::string_view VIRTUAL_HOST = "virtualhost";

// The server's white space (C's isspace).
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isAbsolute(std::string_view path) {
    return (!path.empty() && isSeparator(path.front())) || (path.size() >= 2 && isLetter(path[0]) && path[1] == ':');
}

using Defines = std::map<std::string, std::string, std::less<>>;

// `text` with each ${NAME} that has a definition replaced by it, as the
// server does to a whole line before it splits it into words.
void resolveInto(std::string_view text, const Defines& defines, std::string& out) {
    out.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const auto dollar = text.find('$', at);
        if (dollar == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, dollar - at));
        if (dollar + 1 < text.size() && text[dollar + 1] == '{') {
            const auto close = text.find('}', dollar + 2);
            if (close != std::string_view::npos) {
                const auto value = defines.find(text.substr(dollar + 2, close - dollar - 2));
                if (value != defines.end()) {
                    out.append(value->second);
                    at = close + 1;
                    continue;
                }
            }
        }
        out.push_back('$');
        at = dollar + 1;
    }
}

// Takes the next word off `text` as the server does: a quoted one up to its
// closing quote, where a backslash before another backslash or before that
// quote stands for the character after it; an unquoted one up to white
// space, where a backslash before another backslash does the same. False
// when no word is left.
bool takeWord(std::string_view& text, std::string& word) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    if (at == text.size()) {
        text = {};
        return false;
    }
    word.clear();
    const char quote = text[at];
    const bool quoted = quote == '"' || quote == '\'';
    if (quoted) {
        ++at;
    }
    while (at < text.size() && (quoted ? text[at] != quote : !isSpace(text[at]))) {
        const bool escape =
            text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '\\' || (quoted && text[at + 1] == quote));
        at += escape ? 1 : 0;
        word.push_back(text[at++]);
    }
    if (quoted && at < text.size()) {
        ++at;  // the closing quote
    }
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    text.remove_prefix(at);
    return true;
}

void lowerInto(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = lowerAscii(text[i]);
    }
}

// Where, in a block of up to 64 bytes, the line feeds, the blanks (white
// space but the LF) and the backslashes are: bit i for byte i.
struct BlockMasks {
    std::uint64_t lineFeeds = 0;
    std::uint64_t blanks = 0;
    std::uint64_t backslashes = 0;
};

BlockMasks masksOf(const char* data, std::size_t size) {
    BlockMasks masks;
#if defined(__SSE2__) || defined(_M_X64)
    if (size == 64) {
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i four = _mm_set1_epi8(4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i backslash = _mm_set1_epi8('\\');
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
            const __m128i lineFeeds = _mm_cmpeq_epi8(bytes, lineFeed);
            // TAB, LF, VT, FF, CR: 9 to 13.
            const __m128i controls = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, tab), four), zero);
            const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_andnot_si128(lineFeeds, controls));
            const auto shift = static_cast<unsigned>(16 * part);
            masks.lineFeeds |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lineFeeds))) << shift;
            masks.blanks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blanks))) << shift;
            masks.backslashes |=
                static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash))))
                << shift;
        }
        return masks;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        masks.lineFeeds |= data[i] == '\n' ? bit : 0;
        masks.blanks |= data[i] != '\n' && isSpace(data[i]) ? bit : 0;
        masks.backslashes |= data[i] == '\\' ? bit : 0;
    }
    return masks;
}

// Passes over the lines from `at` (a line's start) that need no closer
// look: those whose first character past the indentation no directive the
// reading wants can begin with, and that are not continued. Every line in
// [at, size) ends in an LF. Returns the start of the first line that needs
// a closer look, or `size`; counts the lines passed in `lines`, never more
// than `limit`. Sixty-four bytes at a time: nearly every line of a large
// configuration is passed over here.
std::size_t skipPlainLines(const char* data, std::size_t at, std::size_t size, const std::array<bool, 256>& interesting,
                           std::int64_t& lines, std::int64_t limit) {
    std::size_t lineStart = at;
    bool inIndentation = true;  // the bytes of the current line so far are blanks
    for (std::size_t block = at; block < size; block += 64) {
        const std::size_t length = std::min<std::size_t>(64, size - block);
        const std::uint64_t valid = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
        const BlockMasks masks = masksOf(data + block, length);
        // The first byte past the indentation of each line: the addition
        // carries a bit at the start of each indentation to its end.
        const std::uint64_t starts = ((masks.lineFeeds << 1) | (inIndentation ? 1 : 0)) & valid;
        const std::uint64_t indented = starts & masks.blanks;
        const std::uint64_t sum = masks.blanks + indented;
        // The next block begins a line, or the indentation of one.
        inIndentation = sum < masks.blanks || (masks.lineFeeds >> 63) != 0;
        std::uint64_t firsts = ((sum & ~masks.blanks) | (starts & ~masks.blanks)) & valid;
        std::uint64_t events = 0;
        for (; firsts != 0; firsts &= firsts - 1) {
            const int bit = std::countr_zero(firsts);
            events |= interesting[static_cast<unsigned char>(data[block + static_cast<std::size_t>(bit)])]
                          ? std::uint64_t{1} << bit
                          : 0;
        }
        for (std::uint64_t backslashes = masks.backslashes; backslashes != 0; backslashes &= backslashes - 1) {
            const int bit = std::countr_zero(backslashes);
            const std::size_t next = block + static_cast<std::size_t>(bit) + 1;
            if (data[next] == '\n' || (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n')) {
                events |= std::uint64_t{1} << bit;
            }
        }
        // Up to the line of the first event, within the limit.
        const std::uint64_t before = events == 0 ? masks.lineFeeds : masks.lineFeeds & ((events & -events) - 1);
        const auto count = static_cast<std::int64_t>(std::popcount(before));
        if (lines + count > limit) {
            return lineStart;
        }
        lines += count;
        if (before != 0) {
            lineStart = block + static_cast<std::size_t>(64 - std::countl_zero(before));
        }
        if (events != 0) {
            return lineStart;
        }
    }
    return size;
}

// One reading of the configuration's files.
class Reading {
public:
    Reading(const std::string& mainPath, const ConfigReadOptions& options, const ConfigVisitor& visitor)
        : options_(options), visitor_(visitor), files_(configFiles(mainPath, options.answer)) {
        if (options.answer != nullptr) {
            defines_.insert(options.answer->defines.begin(), options.answer->defines.end());
            serverRoot_ = options.answer->serverRoot;
            children_.resize(files_.size());
            const auto& included = options.answer->includedFiles;
            for (std::size_t i = 1; i < included.size(); ++i) {
                if (included[i].includer >= 0) {
                    children_[static_cast<std::size_t>(included[i].includer)].push_back(i);
                }
            }
        }
        for (const auto name : {DEFINE, UNDEFINE, SERVER_ROOT}) {
            markInteresting(name);
        }
        for (const auto name : options.directives) {
            markInteresting(name);
        }
        for (const char c : {'<', '$', '"', '\''}) {
            interesting_[static_cast<unsigned char>(c)] = true;
        }
    }

    ConfigReadOutcome read(LineReader& main) {
        if (readFile(main, 0, 0)) {
            outcome_.read = true;
        }
        return outcome_;
    }

private:
    // Where a file's reading stands.
    struct FileState {
        std::size_t file = 0;
        const TextSink* out = nullptr;  // the copy, once begun
        int line = 0;                   // physical lines read
        std::uint64_t pieceOffset = 0;  // of the piece at hand in the file
        std::size_t nextChild = 0;
        int nextInclude = 0;  // the line of the next Include the server followed
        // A line continued with '\': its first line, its text so far, its
        // bytes held back from earlier pieces of the file, and where it
        // begins in the current piece (when it does).
        bool continued = false;
        int firstLine = 0;
        std::string joined;
        std::string held;
        bool startsInPiece = false;
        std::size_t startInPiece = 0;
        std::uint64_t heldOffset = 0;
    };

    // A line whose first character is marked may be handed on (or change
    // a setting); the others are passed over.
    void markInteresting(std::string_view name) {
        if (!name.empty()) {
            const char c = lowerAscii(name[0]);
            interesting_[static_cast<unsigned char>(c)] = true;
            interesting_[static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)] = true;
        }
    }

    bool readFile(LineReader& in, std::size_t file, int depth) {
        FileState state;
        state.file = file;
        state.nextInclude = nextIncludeLine(state);
        const std::size_t sectionDepth = sections_.size();
        // The reader skips a byte order mark.
        state.pieceOffset = in.byteOrderMark() == ByteOrderMark::Utf8 ? UTF8_BYTE_ORDER_MARK.size() : 0;
        for (;;) {
            const std::string_view lines = in.bufferedLines();
            if (!lines.empty()) {
                if (!readPiece(state, lines, depth)) {
                    return false;
                }
                in.consume(lines.size());
            }
            // The line that runs over the end of the buffer, or the last one.
            std::string_view line;
            if (!in.nextWithEnd(line)) {
                break;
            }
            if (!readPiece(state, line, depth)) {
                return false;
            }
        }
        if (in.failed()) {
            outcome_.error = {files_[file], in.error()};
            return false;
        }
        // A last line continued into the end of the file ends there.
        bool replaced = false;
        if (state.continued && !endLine(state, {}, 0, 0, depth, replaced)) {
            return false;
        }
        // Files the server says were included further down than this file
        // reaches (it has changed since) are read after it.
        if (!readIncluded(state, NO_INCLUDE - 1, depth)) {
            return false;
        }
        sections_.resize(sectionDepth);
        return true;
    }

    // Reads complete physical lines, each ending in an LF but maybe the last
    // of the file, and copies them where the file is copied. Nearly every
    // line is passed over at a glance (a comment, or a directive no one
    // asked for), and the runs of lines between those replaced go out in
    // one piece.
    bool readPiece(FileState& state, std::string_view piece, int depth) {
        const char* data = piece.data();
        const bool allEnded = !piece.empty() && piece.back() == '\n';
        std::size_t runStart = 0;  // the first byte not yet copied
        std::size_t at = 0;
        while (at < piece.size()) {
            if (allEnded && !state.continued) {
                std::int64_t passed = 0;
                at = skipPlainLines(data, at, piece.size(), interesting_, passed,
                                    static_cast<std::int64_t>(state.nextInclude) - state.line - 1);
                state.line += static_cast<int>(passed);
                if (at == piece.size()) {
                    break;
                }
            }
            const auto* lineFeed = static_cast<const char*>(std::memchr(data + at, '\n', piece.size() - at));
            const std::size_t end = lineFeed == nullptr ? piece.size() : static_cast<std::size_t>(lineFeed - data) + 1;
            ++state.line;
            // A backslash right before the line end (a CR allowed between)
            // continues the line; it is not part of the text.
            std::size_t contentEnd = end - (lineFeed == nullptr ? 0 : 1);
            if (lineFeed != nullptr) {
                const std::size_t beforeCr =
                    contentEnd > at && data[contentEnd - 1] == '\r' ? contentEnd - 1 : contentEnd;
                if (beforeCr > at && data[beforeCr - 1] == '\\') {
                    if (!state.continued) {
                        state.continued = true;
                        state.firstLine = state.line;
                        state.joined.clear();
                        state.startsInPiece = true;
                        state.startInPiece = at;
                        state.heldOffset = state.pieceOffset + at;
                    }
                    state.joined.append(data + at, beforeCr - 1 - at);
                    at = end;
                    continue;
                }
            }
            if (!state.continued && state.line < state.nextInclude) {
                std::size_t first = at;
                while (first < contentEnd && isSpace(data[first])) {
                    ++first;
                }
                if (first == contentEnd || !interesting_[static_cast<unsigned char>(data[first])]) {
                    at = end;
                    continue;
                }
            }
            bool replaced = false;
            if (!endLine(state, piece.substr(0, end), at, runStart, depth, replaced)) {
                return false;
            }
            if (replaced) {
                runStart = end;
            }
            at = end;
        }
        // Copied up to the start of a line that goes on in the next piece.
        const std::size_t holdFrom = !state.continued      ? piece.size()
                                     : state.startsInPiece ? state.startInPiece
                                                           : runStart;
        if (state.out != nullptr) {
            (*state.out)(piece.substr(runStart, holdFrom - runStart));
        }
        state.held.append(piece.substr(holdFrom));
        state.startsInPiece = false;
        state.pieceOffset += piece.size();
        return true;
    }

    // A logical line ends with the physical line that starts at `at` in
    // `piece` and runs to its end (at the end of the file, `piece` is empty
    // and the line is what was held). Where the visitor replaces it, what
    // comes before it since `runStart` is copied, then the replacement.
    bool endLine(FileState& state, std::string_view piece, std::size_t at, std::size_t runStart, int depth,
                 bool& replaced) {
        std::string_view text = piece.substr(at);
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        int first = state.line;
        std::size_t lineStart = at;
        std::string_view raw = piece.substr(at);
        if (state.continued) {
            state.joined.append(text);
            text = state.joined;
            first = state.firstLine;
            lineStart = state.startsInPiece ? state.startInPiece : 0;
            if (state.startsInPiece) {
                raw = piece.substr(lineStart);
            } else {
                rawRoom_.assign(state.held).append(piece);
                raw = rawRoom_;
            }
        }
        replaced = readLine(state, text, first, raw);
        if (replaced && state.out == nullptr && options_.copyTo) {
            // The copy begins with the file's bytes before this line, as they are.
            state.out = options_.copyTo(state.file);
            const std::uint64_t before = state.continued ? state.heldOffset : state.pieceOffset + at;
            if (state.out != nullptr && !copyFromFile(files_[state.file], before, *state.out)) {
                return false;
            }
            runStart = lineStart;
        }
        if (state.out != nullptr) {
            if (replaced) {
                (*state.out)(piece.substr(runStart, lineStart - runStart));
                (*state.out)(replacement_);
            } else {
                // What was held from earlier pieces; the rest is in the run.
                (*state.out)(state.held);
            }
        }
        state.held.clear();
        state.continued = false;
        state.startsInPiece = false;
        return readIncluded(state, state.line, depth);
    }

    // Copies the first `bytes` bytes of the file at `path`.
    bool copyFromFile(const std::string& path, std::uint64_t bytes, const TextSink& out) {
        const int fd = os::openForReading(path);
        if (fd < 0) {
            outcome_.error = {path, os::lastError()};
            return false;
        }
        std::string buffer(std::min<std::uint64_t>(bytes, COPY_CHUNK), '\0');
        while (bytes > 0) {
            const long got = os::readSome(fd, buffer.data(), std::min<std::uint64_t>(bytes, buffer.size()));
            if (got <= 0) {
                // Shorter than it was a moment ago: it changed while it was read.
                outcome_.error = {path, got < 0 ? os::lastError() : 0};
                os::closeFile(fd);
                return false;
            }
            out(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            bytes -= static_cast<std::uint64_t>(got);
        }
        os::closeFile(fd);
        return true;
    }

    int nextIncludeLine(const FileState& state) const {
        if (children_.empty() || state.nextChild == children_[state.file].size()) {
            return NO_INCLUDE;
        }
        return options_.answer->includedFiles[children_[state.file][state.nextChild]].includeLine;
    }

    // Reads the files the server included at lines up to `line`.
    bool readIncluded(FileState& state, int line, int depth) {
        while (state.nextInclude <= line) {
            const std::size_t child = children_[state.file][state.nextChild++];
            state.nextInclude = nextIncludeLine(state);
            if (depth + 1 > MAX_INCLUDE_DEPTH) {
                outcome_.error = {files_[child], 0};
                return false;
            }
            LineReader in;
            os::ErrorCode code = 0;
            if (!openLineReader(in, files_[child], &code)) {
                outcome_.error = {files_[child], code};
                return false;
            }
            if (!readFile(in, child, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    // One logical line: true when the visitor replaced it.
    bool readLine(FileState& state, std::string_view text, int first, std::string_view raw) {
        std::size_t start = 0;
        while (start < text.size() && isSpace(text[start])) {
            ++start;
        }
        if (start == text.size() || text[start] == '#' || !interesting_[static_cast<unsigned char>(text[start])]) {
            return false;
        }
        text.remove_prefix(start);
        if (!mayBeWanted(text)) {
            return false;
        }
        if (text.find('$') != std::string_view::npos) {
            resolveInto(text, defines_, resolved_);
            text = resolved_;
        }
        if (!takeWord(text, word_)) {
            return false;
        }
        ConfigDirective directive;
        directive.file = state.file;
        directive.firstLine = first;
        directive.lastLine = state.line;
        directive.lines = raw;
        if (word_.size() > 1 && word_[0] == '<') {
            return readSection(directive, text);
        }
        lowerInto(word_, name_);
        if (name_ == DEFINE || name_ == UNDEFINE || name_ == SERVER_ROOT) {
            takeArguments(text, std::string_view::npos);
            applySetting();
        }
        if (!wanted(name_)) {
            return false;
        }
        takeArguments(text, std::string_view::npos);
        directive.name = name_;
        return visit(directive);
    }

    bool readSection(ConfigDirective& directive, std::string_view rest) {
        const bool end = word_[1] == '/';
        std::string_view name = std::string_view(word_).substr(end ? 2 : 1);
        if (!name.empty() && name.back() == '>') {
            name.remove_suffix(1);
        }
        lowerInto(name, name_);
        directive.name = name_;
        if (end) {
            directive.kind = DirectiveKind::SectionEnd;
            argumentCount_ = 0;
            for (std::size_t i = sections_.size(); i-- > 0;) {
                if (sections_[i].name == name_) {
                    sections_.resize(i);
                    break;
                }
            }
            return visit(directive);
        }
        directive.kind = DirectiveKind::SectionHead;
        takeArguments(rest, rest.rfind('>'));
        const bool replaced = visit(directive);
        ConfigSection section{name_,
                              {arguments_.begin(), arguments_.begin() + static_cast<std::ptrdiff_t>(argumentCount_)},
                              directive.file,
                              directive.firstLine,
                              directive.lastLine};
        sections_.push_back(std::move(section));
        return replaced;
    }

    // The words of `text` up to `end`, into arguments_.
    void takeArguments(std::string_view text, std::size_t end) {
        text = text.substr(0, end);
        argumentCount_ = 0;
        for (;;) {
            if (argumentCount_ == arguments_.size()) {
                arguments_.emplace_back();
            }
            if (!takeWord(text, arguments_[argumentCount_])) {
                break;
            }
            ++argumentCount_;
        }
    }

    std::span<const std::string> arguments() const { return {arguments_.data(), argumentCount_}; }

    void applySetting() {
        if (argumentCount_ == 0) {
            return;
        }
        if (name_ == SERVER_ROOT) {
            serverRoot_ = arguments_[0];
        } else if (name_ == UNDEFINE) {
            const auto defined = defines_.find(arguments_[0]);
            if (defined != defines_.end()) {
                defines_.erase(defined);
            }
        } else if (argumentCount_ >= 2) {
            defines_[arguments_[0]] = arguments_[1];
        }
    }

    // Whether a line that begins with `text` may be a directive to hand on
    // or a setting: a plain first word must be one of their names (a section,
    // a quote or a definition in it is looked at closely).
    bool mayBeWanted(std::string_view text) {
        std::size_t end = 0;
        while (end < text.size() && !isSpace(text[end])) {
            const char c = text[end];
            if (c == '<' || c == '$' || c == '"' || c == '\'') {
                return true;
            }
            ++end;
        }
        lowerInto(text.substr(0, end), name_);
        return name_ == DEFINE || name_ == UNDEFINE || name_ == SERVER_ROOT || wanted(name_);
    }

    bool wanted(std::string_view name) const {
        for (const auto want : options_.directives) {
            if (want == name) {
                return true;
            }
        }
        return false;
    }

    bool visit(ConfigDirective& directive) {
        directive.arguments = arguments();
        directive.sections = sections_;
        directive.serverRoot = serverRoot_;
        replacement_.clear();
        return visitor_(directive, replacement_);
    }

    const ConfigReadOptions& options_;
    const ConfigVisitor& visitor_;
    std::vector<std::string> files_;
    std::vector<std::vector<std::size_t>> children_;  // the files each file includes, in order
    Defines defines_;
    std::string serverRoot_;
    std::vector<ConfigSection> sections_;
    std::array<bool, 256> interesting_{};  // the bytes a line that may be handed on begins with
    ConfigReadOutcome outcome_;
    // Room reused from line to line (never across an included file).
    std::string resolved_;
    std::string word_;
    std::string name_;
    std::vector<std::string> arguments_;
    std::size_t argumentCount_ = 0;
    std::string replacement_;
    std::string rawRoom_;
};

// Appends the cleaned form of `path` to `out`, with '/' for separators.
void cleanInto(std::string_view path, std::string& out) {
    std::size_t at = 0;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        out.append("//");  // a network path
        at = 2;
    } else {
        if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') {
            out.append(path.substr(0, 2));
            at = 2;
        }
        if (at < path.size() && isSeparator(path[at])) {
            out.push_back('/');
            ++at;
        }
    }
    const std::size_t root = out.size();
    const bool absolute = root > 0 && out.back() == '/';
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        const std::string_view segment = path.substr(at, end - at);
        at = end + 1;
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            // The last segment kept begins after the last '/' past the root.
            const auto slash = out.rfind('/');
            const std::size_t last = slash == std::string::npos || slash < root ? root : slash + 1;
            if (out.size() > root && out.compare(last, std::string::npos, "..") != 0) {
                out.resize(last > root ? last - 1 : root);
                continue;
            }
            if (absolute) {
                continue;  // above the root is the root
            }
        }
        if (out.size() > root) {
            out.push_back('/');
        }
        out.append(segment);
    }
}

}  // namespace

std::vector<std::string> configFiles(const std::string& mainPath, const ServerAnswer* answer) {
    std::vector<std::string> files{mainPath};
    if (answer != nullptr) {
        for (std::size_t i = 1; i < answer->includedFiles.size(); ++i) {
            files.push_back(answerPath(*answer, answer->includedFiles[i].path));
        }
    }
    return files;
}

ConfigReadOutcome readConfig(LineReader& main, const std::string& mainPath, const ConfigReadOptions& options,
                             const ConfigVisitor& visitor) {
    Reading reading(mainPath, options, visitor);
    return reading.read(main);
}

ConfigReadOutcome readConfig(const std::string& mainPath, const ConfigReadOptions& options,
                             const ConfigVisitor& visitor) {
    LineReader main;
    os::ErrorCode code = 0;
    if (!openLineReader(main, mainPath, &code)) {
        ConfigReadOutcome outcome;
        outcome.error = {mainPath, code};
        return outcome;
    }
    return readConfig(main, mainPath, options, visitor);
}

std::string configPath(std::string_view serverRoot, std::string_view path) {
    if (isAbsolute(path) || serverRoot.empty()) {
        return std::string(path);
    }
    std::string absolute(serverRoot);
    if (!isSeparator(absolute.back())) {
        absolute.push_back('/');
    }
    return absolute.append(path);
}

void configPathKeyInto(std::string_view serverRoot, std::string_view path, std::string& key, std::string& room) {
    room.clear();
    if (isAbsolute(path) || serverRoot.empty()) {
        cleanInto(path, room);
    } else {
        key.assign(serverRoot).append("/").append(path);
        cleanInto(key, room);
    }
    pathKeyInto(room, key);
}

std::string configPathKey(std::string_view serverRoot, std::string_view path) {
    std::string key;
    std::string room;
    configPathKeyInto(serverRoot, path, key, room);
    return key;
}

bool sameConfigPath(std::string_view serverRoot, std::string_view one, std::string_view other) {
    return configPathKey(serverRoot, one) == configPathKey(serverRoot, other);
}

const ConfigSection* enclosingHost(std::span<const ConfigSection> sections) {
    for (std::size_t i = sections.size(); i-- > 0;) {
        if (sections[i].name == VIRTUAL_HOST) {
            return &sections[i];
        }
    }
    return nullptr;
}

}  // namespace docroot
