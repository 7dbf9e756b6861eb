#include "switching/rewrite.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "apache/quoting.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view DOCUMENT_ROOT = "DocumentRoot";
constexpr std::string_view DIRECTORY = "<Directory";
constexpr std::string_view DIRECTORY_QUOTED = "<Directory \"";
constexpr std::string_view DIRECTORY_ROOT = "<Directory />";
constexpr std::string_view DIRECTORY_CGI = "<Directory \"cgi-bin\">";
constexpr std::string_view VIRTUAL_HOST_END = "</VirtualHost";
constexpr std::string_view CGI_BIN = "cgi-bin";

std::string_view indentOf(std::string_view line) { return line.substr(0, line.find_first_not_of(" \t")); }

// The argument of a directive: up to the closing quote when quoted, else up
// to the next blank.
std::string_view argumentOf(std::string_view rest) {
    rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(" \t")));
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        return rest.substr(0, rest.find('"'));
    }
    return rest.substr(0, rest.find_first_of(" \t"));
}

// The path of a <Directory "..."> head: what stands between its quotes.
std::string_view headPathOf(std::string_view text) {
    const auto quote = text.find('"');
    if (quote == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = text.substr(quote + 1);
    return rest.substr(0, rest.find('"'));
}

bool endsInCgiBin(std::string_view path) {
    const std::string key = pathKey(path);
    const auto slash = key.rfind('/');
    return std::string_view(key).substr(slash == std::string::npos ? 0 : slash + 1) == CGI_BIN;
}

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool contains(const std::unordered_set<std::string>& keys, const std::string& key) { return keys.count(key) > 0; }

// `quoted` is the project's folder as the argument of a directive (quoted
// once for the whole rewrite).
void writeDocumentRoot(const TextSink& out, std::string_view indent, std::string_view quoted) {
    out(indent);
    out("DocumentRoot ");
    out(quoted);
    out(LINE_END);
}

void writeHead(const TextSink& out, std::string_view indent, std::string_view quoted) {
    out(indent);
    out("<Directory ");
    out(quoted);
    out(">");
    out(LINE_END);
}

// The main server's rules, for lines at the first column. A quoted head is
// rewritten when it names one of the file's old document roots; until every
// root is known, the heads are decided on the roots seen so far and the
// ones kept are remembered, so that the end can tell whether that was right.
class MainRules {
public:
    MainRules(std::string_view quoted, HeadRule& heads) : quoted_(quoted), heads_(heads) {}

    enum class Change { None, DocumentRoot, Head };

    // Called once for each line at the first column, in order.
    Change decide(std::string_view line) {
        if (startsWith(line, DOCUMENT_ROOT)) {
            heads_.lastRoot.assign(argumentOf(line.substr(DOCUMENT_ROOT.size())));
            if (!heads_.complete) {
                pathKeyInto(argumentOf(line.substr(DOCUMENT_ROOT.size())), key_);
                if (!contains(learnt_, key_)) {
                    learnt_.insert(key_);
                }
            }
            return Change::DocumentRoot;
        }
        if (line == DIRECTORY_ROOT || line == DIRECTORY_CGI || !startsWith(line, DIRECTORY_QUOTED)) {
            return Change::None;
        }
        const std::string_view path = headPathOf(line);
        if (heads_.complete && heads_.fallback) {
            return endsInCgiBin(path) ? Change::None : Change::Head;
        }
        pathKeyInto(path, key_);
        if (heads_.complete) {
            return contains(heads_.roots, key_) ? Change::Head : Change::None;
        }
        if (contains(learnt_, key_)) {
            namedRoot_ = true;
            return Change::Head;
        }
        keptHeads_.emplace(key_, endsInCgiBin(path));
        return Change::None;
    }

    void write(const TextSink& out, std::string_view line, Change change) const {
        switch (change) {
            case Change::DocumentRoot:
                writeDocumentRoot(out, {}, quoted_);
                return;
            case Change::Head:
                writeHead(out, {}, quoted_);
                return;
            case Change::None:
                out(line);
                out(LINE_END);
                return;
        }
    }

    // Settles the rule once the whole file has been seen. True when every
    // head was decided as the complete rule decides it.
    bool settle() {
        if (heads_.complete) {
            return true;
        }
        heads_.complete = true;
        heads_.roots = std::move(learnt_);
        const auto namesRoot = [this](const auto& kept) { return contains(heads_.roots, kept.first); };
        if (std::any_of(keptHeads_.begin(), keptHeads_.end(), namesRoot)) {
            return false;  // a head came before the root it names
        }
        // No head names an old root: the two were edited apart by hand, and
        // every head but a cgi-bin folder's follows the project.
        heads_.fallback = !namedRoot_;
        return namedRoot_ ||
               std::all_of(keptHeads_.begin(), keptHeads_.end(), [](const auto& kept) { return kept.second; });
    }

private:
    std::string_view quoted_;
    HeadRule& heads_;
    std::unordered_set<std::string> learnt_;
    std::string key_;  // room for the key of the line at hand
    // The heads kept so far, by key, and whether each names a cgi-bin folder.
    std::unordered_map<std::string, bool> keptHeads_;
    bool namedRoot_ = false;
};

// Whether the byte `c`, coming after `previous`, marks a line that may need
// more than a plain copy: it begins the line with 'D' or '<' (a rule can only
// match such a line), or it is the line's LF and the line's terminator is not
// LINE_END (the line is then written with another terminator).
template <bool CR_IN_LINE_END>
bool isSuspect(char previous, char c) {
    return (previous == '\n' && (c == 'D' || c == '<')) || (c == '\n' && (previous == '\r') != CR_IN_LINE_END);
}

// The first suspect byte in [from, end), or `end`; `from` starts a line. Runs
// over the whole configuration, so it tests sixteen bytes at a time where the
// processor allows.
// One version for each kind of line end, chosen once per buffer.
template <bool CR_IN_LINE_END>
std::size_t nextSuspect(const char* data, std::size_t from, std::size_t end) {
    std::size_t at = from;
    if (at < end) {
        if (isSuspect<CR_IN_LINE_END>('\n', data[at])) {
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
        if (isSuspect<CR_IN_LINE_END>(data[at - 1], data[at])) {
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
void rewriteBufferedLines(LineReader& in, const TextSink& out, MainRules& rules) {
    const std::string_view lines = in.bufferedLines();
    const char* data = lines.data();
    const std::size_t end = lines.size();
    const auto nextSuspectLine = LINE_END.size() == 2 ? nextSuspect<true> : nextSuspect<false>;
    std::size_t at = 0;  // always the start of a line
    std::size_t runStart = at;
    for (;;) {
        const std::size_t suspect = nextSuspectLine(data, at, end);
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
        const MainRules::Change change = rules.decide(line);
        if (change != MainRules::Change::None || std::string_view(data + lineEnd - cr, cr + 1) != LINE_END) {
            out(std::string_view(data + runStart, lineStart - runStart));
            rules.write(out, line, change);
            runStart = lineEnd + 1;
        }
        at = lineEnd + 1;
    }
    out(std::string_view(data + runStart, end - runStart));
    in.consume(end);
}

// Whether an unindented `text` is the directive `name` (in any case).
bool isDirective(std::string_view text, std::string_view name) {
    return startsWithNoCase(text, name) && text.size() > name.size() &&
           std::string_view(" \t\"").find(text[name.size()]) != std::string_view::npos;
}

// Whether an unindented `text` opens a <Directory "..."> section.
bool isQuotedHead(std::string_view text) {
    const auto argument = text.find_first_not_of(" \t", DIRECTORY.size());
    return isDirective(text, DIRECTORY) && argument != std::string_view::npos && text[argument] == '"';
}

// The lines of one virtual host, from its <VirtualHost head to its end: its
// DocumentRoot lines, indented or not, and the quoted heads that name its
// old document root follow the project; their indentation stays.
void rewriteVirtualHost(const TextSink& out, const std::vector<std::string>& block, std::string_view quoted) {
    std::vector<std::string> roots;
    for (const auto& line : block) {
        const std::string_view text = std::string_view(line).substr(indentOf(line).size());
        if (isDirective(text, DOCUMENT_ROOT)) {
            roots.push_back(pathKey(argumentOf(text.substr(DOCUMENT_ROOT.size()))));
        }
    }
    for (const auto& line : block) {
        const std::string_view indent = indentOf(line);
        const std::string_view text = std::string_view(line).substr(indent.size());
        if (isDirective(text, DOCUMENT_ROOT)) {
            writeDocumentRoot(out, indent, quoted);
        } else if (isQuotedHead(text) && contains(roots, pathKey(headPathOf(text)))) {
            writeHead(out, indent, quoted);
        } else {
            out(line);
            out(LINE_END);
        }
    }
}

// Line by line, counting lines: for a file with virtual hosts to rewrite.
void rewriteCountingLines(LineReader& in, const TextSink& out, const RewriteRules& rules, std::string_view quoted,
                          MainRules& main) {
    std::vector<int> starts = rules.virtualHostLines;
    std::sort(starts.begin(), starts.end());
    auto nextStart = starts.begin();
    std::vector<std::string> block;
    std::string_view line;
    for (int number = 1; nextLine(in, line); ++number) {
        while (nextStart != starts.end() && *nextStart < number) {
            ++nextStart;
        }
        if (!block.empty() || (nextStart != starts.end() && *nextStart == number)) {
            block.emplace_back(line);
            if (startsWithNoCase(std::string_view(line).substr(indentOf(line).size()), VIRTUAL_HOST_END)) {
                rewriteVirtualHost(out, block, quoted);
                block.clear();
            }
        } else if (rules.mainServer) {
            main.write(out, line, main.decide(line));
        } else {
            out(line);
            out(LINE_END);
        }
    }
    if (!block.empty()) {
        rewriteVirtualHost(out, block, quoted);
    }
}

}  // namespace

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isSpace(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

// The end of the physical line that begins at `at`: one past its LF, or the
// end of `lines`.
std::size_t lineEndAfter(std::string_view lines, std::size_t at) {
    const auto lineFeed = lines.find('\n', at);
    return lineFeed == std::string_view::npos ? lines.size() : lineFeed + 1;
}

// The line end of `line`: CR LF, LF or none.
std::string_view lineEndOf(std::string_view line) {
    if (line.ends_with("\r\n")) {
        return line.substr(line.size() - 2);
    }
    return line.ends_with('\n') ? line.substr(line.size() - 1) : std::string_view();
}

// One reading: each directive the decider changes is replaced.
ConfigReadOutcome readAndReplace(const std::string& mainPath, const ServerAnswer* answer, const std::string& quoted,
                                 ConfigViewBuilder& builder, ChangeDecider& decider, std::vector<int>& replaced,
                                 const std::function<const TextSink*(std::size_t file)>& copyTo,
                                 const std::function<LineReader&()>& openMain) {
    ConfigReadOptions options = viewReadOptions(answer);
    options.heads.push_back("directory");
    options.copyTo = copyTo;
    replaced.assign(builder.view().files.size(), 0);
    const ConfigVisitor visitor = [&](const ConfigDirective& directive, std::string& replacement) {
        const auto block = builder.take(directive);
        if (!decider.decide(directive, block)) {
            return false;
        }
        appendReplacement(directive.lines, quoted, directive.kind == DirectiveKind::SectionHead, replacement);
        ++replaced[directive.file];
        return true;
    };
    if (!openMain) {
        return readConfig(mainPath, options, visitor);
    }
    return readConfig(openMain(), mainPath, options, visitor);
}

}  // namespace

void appendReplacement(std::string_view lines, std::string_view quotedPath, bool sectionHead, std::string& out) {
    const std::size_t firstEnd = lineEndAfter(lines, 0);
    const std::string_view first = lines.substr(0, firstEnd);
    std::size_t indent = 0;
    while (indent < first.size() && isBlank(first[indent])) {
        ++indent;
    }
    out.append(first.substr(0, indent));
    // The name as written: the first word of the lines joined.
    if (firstEnd == lines.size()) {
        std::size_t name = indent;
        while (name < first.size() && isSpace(first[name])) {
            ++name;  // a CR before the name is no part of the indentation
        }
        std::size_t nameEnd = name;
        while (nameEnd < first.size() && !isSpace(first[nameEnd])) {
            ++nameEnd;
        }
        out.append(first.substr(name, nameEnd - name));
    } else {
        bool named = false;
        for (std::size_t at = indent; at < lines.size(); ++at) {
            const char c = lines[at];
            if (c == '\\' && (lines.substr(at + 1, 1) == "\n" || lines.substr(at + 1, 2) == "\r\n")) {
                at = lineEndAfter(lines, at) - 1;  // a continuation
            } else if (!isSpace(c)) {
                out.push_back(c);
                named = true;
            } else if (named) {
                break;
            }
        }
    }
    out.append(" ").append(quotedPath).append(sectionHead ? ">" : "").append(lineEndOf(first));
    for (std::size_t from = firstEnd; from < lines.size();) {
        const std::size_t end = lineEndAfter(lines, from);
        out.append(lineEndOf(lines.substr(from, end - from)));
        from = end;
    }
}

ConfigRewrite rewriteConfiguration(const std::string& mainPath, const ServerAnswer* answer,
                                   std::string_view projectPath,
                                   const std::function<const TextSink*(std::size_t file)>& copyTo,
                                   const std::function<LineReader&()>& openMain) {
    const std::string quoted = apacheQuoted(projectPath);
    ConfigRewrite rewrite;
    std::vector<int> replaced;
    // The first reading decides each line with what has been read so far.
    ConfigViewBuilder builder(configFiles(mainPath, answer));
    LocalhostChooser chooser(builder.view(), answer);
    ChangeDecider decider(builder.view(), chooser, answer, nullptr);
    rewrite.read = readAndReplace(mainPath, answer, quoted, builder, decider, replaced, copyTo, openMain);
    rewrite.readings = 1;
    if (!rewrite.read.read) {
        return rewrite;
    }
    rewrite.plan = planChanges(builder.view(), answer);
    if (!decider.agreesWith(rewrite.plan)) {
        // A second follows the plan for the whole configuration.
        ConfigViewBuilder again(configFiles(mainPath, answer));
        LocalhostChooser chooserAgain(again.view(), answer);
        ChangeDecider exact(again.view(), chooserAgain, answer, &rewrite.plan);
        rewrite.read = readAndReplace(mainPath, answer, quoted, again, exact, replaced, copyTo, openMain);
        rewrite.readings = 2;
        if (!rewrite.read.read) {
            return rewrite;
        }
    }
    rewrite.view = std::move(builder.view());
    for (std::size_t file = 0; file < replaced.size(); ++file) {
        if (replaced[file] > 0) {
            rewrite.files.push_back({file, rewrite.view.files[file], replaced[file]});
        }
    }
    return rewrite;
}

bool rewriteConfig(LineReader& in, const TextSink& out, const RewriteRules& rules, HeadRule& heads) {
    const std::string quoted = apacheQuoted(rules.src);
    MainRules main(quoted, heads);
    if (!rules.virtualHostLines.empty() || !rules.mainServer) {
        rewriteCountingLines(in, out, rules, quoted, main);
        return !rules.mainServer || main.settle();
    }
    std::string_view line;
    for (;;) {
        rewriteBufferedLines(in, out, main);
        // The line that runs over the end of the buffer, read on into the next fill.
        if (!nextLine(in, line)) {
            return main.settle();
        }
        main.write(out, line, main.decide(line));
    }
}

}  // namespace docroot
