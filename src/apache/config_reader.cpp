#include "apache/config_reader.h"

#include "apache/line_scan.h"
#include "apache/vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <utility>


namespace docroot {

namespace {

// Deeper than any configuration; the server itself stops at 128 levels.
constexpr int MAX_INCLUDE_DEPTH = 128;
// Sections nest a few levels deep in a configuration the server accepts;
// heads beyond this depth (of sections never closed) are not counted.
constexpr std::size_t MAX_SECTION_DEPTH = 64;
// The line of the next Include of a file that includes nothing more.
constexpr int NO_INCLUDE = std::numeric_limits<int>::max();
constexpr std::uint64_t COPY_CHUNK = 128 * 1024;

// The directives that change how the lines after them read.
constexpr std::string_view SETTINGS[] = {DEFINE, UNDEFINE, SERVER_ROOT};

void lowerInto(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = lowerAscii(text[i]);
    }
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
        std::vector<std::string_view> names(std::begin(SETTINGS), std::end(SETTINGS));
        names.insert(names.end(), options.directives.begin(), options.directives.end());
        interesting_ = readingTable(names, options.sections, options.heads);
    }

    ConfigReadOutcome read(LineReader& main) {
        // A reading told to stop ends as a failed one would, and counts as read.
        if (readFile(main, 0, 0) || stopped()) {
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

    bool readFile(LineReader& in, std::size_t file, int depth) {
        FileState state;
        state.file = file;
        state.nextInclude = nextIncludeLine(state);
        const std::size_t sectionDepth = depth_;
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
        depth_ = sectionDepth;
        return true;
    }

    // Where the reading of a piece stands.
    struct PieceState {
        std::string_view piece;
        std::size_t at = 0;        // the start of the next line
        std::size_t runStart = 0;  // the first byte not yet copied
    };

    // Reads complete physical lines, each ending in an LF but maybe the last
    // of the file, and copies them where the file is copied. Nearly every
    // line is passed over unseen (a comment, or a directive no one asked
    // for), and the runs of lines between those replaced go out in one
    // piece.
    bool readPiece(FileState& state, std::string_view piece, int depth) {
        PieceState at{piece};
        // The end of a line continued from the last piece.
        while (state.continued && at.at < piece.size()) {
            if (!readPhysicalLine(state, at, depth)) {
                return false;
            }
        }
        if (!piece.empty() && piece.back() == '\n') {
            const int firstLine = state.line - static_cast<int>(countLines(piece.substr(0, at.at)));
            // Room of its own for each level of inclusion: a file included
            // from this piece is read before the piece is done.
            std::vector<LineMark>& marks = marks_[static_cast<std::size_t>(depth)];
            const std::uint32_t lines = markLines_(piece, interesting_, marks);
            for (const LineMark& mark : marks) {
                if (mark.start < at.at) {
                    continue;  // read already, with the line it continues
                }
                const int line = firstLine + static_cast<int>(mark.linesBefore);  // the lines before it
                if (!passLines(state, at, mark.start, line, depth)) {
                    return false;
                }
                do {
                    if (!readPhysicalLine(state, at, depth)) {
                        return false;
                    }
                } while (state.continued && at.at < piece.size());
            }
            if (!passLines(state, at, piece.size(), firstLine + static_cast<int>(lines), depth)) {
                return false;
            }
        }
        while (at.at < piece.size()) {
            if (!readPhysicalLine(state, at, depth)) {
                return false;
            }
        }
        // Copied up to the start of a line that goes on in the next piece.
        const std::size_t holdFrom = !state.continued      ? piece.size()
                                     : state.startsInPiece ? state.startInPiece
                                                           : at.runStart;
        if (state.out != nullptr) {
            (*state.out)(piece.substr(at.runStart, holdFrom - at.runStart));
        }
        state.held.append(piece.substr(holdFrom));
        state.startsInPiece = false;
        state.pieceOffset += piece.size();
        return true;
    }

    static std::size_t countLines(std::string_view text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // Passes over the plain lines up to `stop`, `line` lines having been
    // read by then; they are read one by one where a file the server
    // included is due among them.
    bool passLines(FileState& state, PieceState& at, std::size_t stop, int line, int depth) {
        if (state.nextInclude > line) {
            at.at = stop;
            state.line = line;
            return true;
        }
        while (at.at < stop) {
            if (!readPhysicalLine(state, at, depth)) {
                return false;
            }
        }
        return true;
    }

    // One physical line, from at.at.
    bool readPhysicalLine(FileState& state, PieceState& piece, int depth) {
        const char* data = piece.piece.data();
        const std::size_t size = piece.piece.size();
        const std::size_t at = piece.at;
        const auto* lineFeed = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
        const std::size_t end = lineFeed == nullptr ? size : static_cast<std::size_t>(lineFeed - data) + 1;
        piece.at = end;
        ++state.line;
        // A backslash right before the line end (a CR allowed between)
        // continues the line; it is not part of the text.
        const std::size_t contentEnd = end - (lineFeed == nullptr ? 0 : 1);
        if (lineFeed != nullptr) {
            const std::size_t beforeCr = contentEnd > at && data[contentEnd - 1] == '\r' ? contentEnd - 1 : contentEnd;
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
                return true;
            }
        }
        if (!state.continued && state.line < state.nextInclude) {
            std::size_t first = at;
            while (first < contentEnd && isWhiteSpace(data[first])) {
                ++first;
            }
            if (first == contentEnd || !interesting_.matters(data + first, size - first)) {
                return true;
            }
        }
        bool replaced = false;
        if (!endLine(state, piece.piece.substr(0, end), at, piece.runStart, depth, replaced)) {
            return false;
        }
        if (replaced) {
            piece.runStart = end;
        }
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
        if (stopped()) {
            return false;
        }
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
        const os::Result<int> fd = os::openForReading(path);
        if (!fd.ok()) {
            outcome_.error = {path, fd.error};
            return false;
        }
        std::string buffer(std::min<std::uint64_t>(bytes, COPY_CHUNK), '\0');
        while (bytes > 0) {
            const os::Result<std::size_t> got =
                os::readSome(fd.value, buffer.data(), std::min<std::uint64_t>(bytes, buffer.size()));
            if (!got.ok() || got.value == 0) {
                // Shorter than it was a moment ago: it changed while it was read.
                outcome_.error = {path, got.error};
                os::closeFile(fd.value);
                return false;
            }
            out(std::string_view(buffer.data(), got.value));
            bytes -= got.value;
        }
        os::closeFile(fd.value);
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
            OpenedReader included = openLineReader(files_[child]);
            if (!included.opened) {
                outcome_.error = std::move(included.error);
                return false;
            }
            if (!readFile(included.reader, child, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    // One logical line: true when the visitor replaced it.
    bool readLine(FileState& state, std::string_view text, int first, std::string_view raw) {
        std::size_t start = 0;
        while (start < text.size() && isWhiteSpace(text[start])) {
            ++start;
        }
        if (start == text.size() || !interesting_.matters(text.data() + start, text.size() - start)) {
            return false;
        }
        text.remove_prefix(start);
        // The first word, as it stands: most lines end here.
        std::size_t wordEnd = 0;
        bool plain = true;  // no quote or definition in it
        while (wordEnd < text.size() && !isWhiteSpace(text[wordEnd])) {
            const char c = text[wordEnd++];
            plain = plain && c != DEFINITION_MARK && QUOTES.find(c) == std::string_view::npos;
        }
        const std::string_view word = text.substr(0, wordEnd);
        if (plain && word.size() > 1 && word[0] == '<' && word[1] == '/') {
            return endSection(state, word, first, raw);
        }
        if (plain && word[0] != '<') {
            const bool setting = isSetting(word);
            if (!setting && !isWanted(word, options_.directives)) {
                return false;
            }
            if (text.find(DEFINITION_MARK) == std::string_view::npos) {
                lowerInto(word, name_);
                return readPlain(state, text.substr(wordEnd), setting, first, raw);
            }
        }
        if (text.find(DEFINITION_MARK) != std::string_view::npos) {
            resolveDefinitions(text, defines_, resolved_);
            text = resolved_;
        }
        if (!takeWord(text, word_)) {
            return false;
        }
        if (word_.size() > 1 && word_[0] == '<') {
            return word_[1] == '/' ? endSection(state, word_, first, raw) : startSection(state, text, first, raw);
        }
        lowerInto(word_, name_);
        return readPlain(state, text, isSetting(name_), first, raw);
    }

    // A plain directive named name_, with `text` after the name.
    bool readPlain(FileState& state, std::string_view text, bool setting, int first, std::string_view raw) {
        takeArguments(text, std::string_view::npos);
        if (setting) {
            applySetting();
        }
        return isWanted(name_, options_.directives) && visit(directiveAt(state, DirectiveKind::Plain, first, raw));
    }

    static bool isSetting(std::string_view name) { return isWanted(name, SETTINGS); }

    // Whether `name` is among `names` (in lower case), in any case.
    template <typename Names>
    static bool isWanted(std::string_view name, const Names& names) {
        for (const std::string_view want : names) {
            std::size_t at = 0;
            if (want.size() == name.size()) {
                while (at < name.size() && lowerAscii(name[at]) == want[at]) {
                    ++at;
                }
                if (at == name.size()) {
                    return true;
                }
            }
        }
        return false;
    }

    ConfigDirective directiveAt(const FileState& state, DirectiveKind kind, int first, std::string_view raw) {
        ConfigDirective directive;
        directive.kind = kind;
        directive.name = name_;
        directive.file = state.file;
        directive.firstLine = first;
        directive.lastLine = state.line;
        directive.lines = raw;
        return directive;
    }

    // "</NAME>": the innermost section of that name ends, with those inside it.
    bool endSection(const FileState& state, std::string_view word, int first, std::string_view raw) {
        std::string_view name = word.substr(2);
        if (!name.empty() && name.back() == '>') {
            name.remove_suffix(1);
        }
        if (!isWanted(name, options_.sections)) {
            return false;
        }
        for (std::size_t i = depth_; i-- > 0;) {
            if (equalsNoCase(sections_[i].name, name)) {
                depth_ = i;
                break;
            }
        }
        lowerInto(name, name_);
        argumentCount_ = 0;
        return visit(directiveAt(state, DirectiveKind::SectionEnd, first, raw));
    }

    // "<NAME ARGUMENTS>" with `text` after the name.
    bool startSection(const FileState& state, std::string_view text, int first, std::string_view raw) {
        std::string_view name = std::string_view(word_).substr(1);
        if (!name.empty() && name.back() == '>') {
            name.remove_suffix(1);
        }
        lowerInto(name, name_);
        const bool followed = isWanted(name_, options_.sections);
        if (!followed && !isWanted(name_, options_.heads)) {
            return false;
        }
        takeArguments(text, text.rfind('>'));
        const bool replaced = visit(directiveAt(state, DirectiveKind::SectionHead, first, raw));
        if (!followed || depth_ == MAX_SECTION_DEPTH) {
            return replaced;
        }
        if (depth_ == sections_.size()) {
            sections_.emplace_back();
        }
        ConfigSection& section = sections_[depth_++];
        section.name = name_;
        section.arguments.assign(arguments_.begin(), arguments_.begin() + static_cast<std::ptrdiff_t>(argumentCount_));
        section.file = state.file;
        section.firstLine = first;
        section.lastLine = state.line;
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

    bool stopped() const { return options_.stop != nullptr && *options_.stop; }

    bool visit(ConfigDirective&& directive) {
        directive.arguments = arguments();
        directive.sections = {sections_.data(), depth_};
        directive.serverRoot = serverRoot_;
        replacement_.clear();
        return visitor_(directive, replacement_);
    }

    const ConfigReadOptions& options_;
    const ConfigVisitor& visitor_;
    std::vector<std::string> files_;
    std::vector<std::vector<std::size_t>> children_;  // the files each file includes, in order
    Definitions defines_;
    std::string serverRoot_;
    std::vector<ConfigSection> sections_;  // the first depth_ are open; the others keep their room
    std::size_t depth_ = 0;
    PairTable interesting_;
    MarkLines markLines_ = markLinesFor(bestScanLevel());
    ConfigReadOutcome outcome_;
    // Room reused from line to line (never across an included file).
    std::string resolved_;
    std::string word_;
    std::string name_;
    std::vector<std::string> arguments_;
    std::size_t argumentCount_ = 0;
    std::string replacement_;
    std::string rawRoom_;
    std::array<std::vector<LineMark>, MAX_INCLUDE_DEPTH + 1> marks_;  // by the depth of inclusion
};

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
    OpenedReader main = openLineReader(mainPath);
    if (!main.opened) {
        ConfigReadOutcome outcome;
        outcome.error = std::move(main.error);
        return outcome;
    }
    return readConfig(main.reader, mainPath, options, visitor);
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
