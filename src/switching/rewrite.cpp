/*
 * Reads a configuration once, or twice where needed, and produces copies in which chosen
 * directives point at a quoted project path. During a reading the visitor feeds each directive to
 * the view builder, asks the decider about it and supplies replacement lines for those that
 * change. The first reading must decide from a view that is still growing, so its choices are then
 * compared with a plan made from the complete view. If they differ, a second reading with a fresh
 * builder follows that plan. The counts of replacements per file, reset at each reading, determine
 * which files are reported as changed.
 */
#include "switching/rewrite.h"

#include "apache/vocabulary.h"
#include "text/text.h"

namespace docroot {

namespace {

// The end of the physical line that begins at `at`: one past its LF, or the
// end of `lines`.
std::size_t lineEndAfter(std::string_view lines, std::size_t at) {
    // Without an LF the result is lines.size(), so loops that advance by it still end on a last
    // line that has no line end.
    const auto lineFeed = lines.find('\n', at);
    return lineFeed == std::string_view::npos ? lines.size() : lineFeed + 1;
}

// The line end of `line`: CR LF, LF or none.
std::string_view lineEndOf(std::string_view line) {
    // CR LF is tested first because such a line also ends with LF; the other order would drop the
    // CR.
    if (line.ends_with("\r\n")) {
        return line.substr(line.size() - 2);
    }
    return line.ends_with('\n') ? line.substr(line.size() - 1) : std::string_view();
}

// The directive's name as written, from `indent` on: the first word of its
// lines joined (a line continued inside the name, too).
void appendNameAsWritten(std::string_view lines, std::size_t indent, std::string& out) {
    // A single physical line needs no joining, so its name is copied as one slice. For a section
    // head the slice includes the opening bracket, as in "<Directory".
    if (lineEndAfter(lines, 0) == lines.size()) {
        std::size_t name = indent;
        while (name < lines.size() && isWhiteSpace(lines[name])) {
            ++name;  // a CR before the name is no part of the indentation
        }
        std::size_t nameEnd = name;
        while (nameEnd < lines.size() && !isWhiteSpace(lines[nameEnd])) {
            ++nameEnd;
        }
        out.append(lines.substr(name, nameEnd - name));
        return;
    }
    bool named = false;
    for (std::size_t at = indent; at < lines.size(); ++at) {
        const char c = lines[at];
        // A backslash counts as a continuation only right before LF or CR LF; elsewhere it is part
        // of the name. Moving to the line's last byte lets the loop's own increment land on the
        // next line, so "Document\" followed by "Root /a" yields "DocumentRoot".
        if (c == '\\' && (lines.substr(at + 1, 1) == "\n" || lines.substr(at + 1, 2) == "\r\n")) {
            at = lineEndAfter(lines, at) - 1;  // a continuation
        } else if (!isWhiteSpace(c)) {
            out.push_back(c);
            named = true;
        } else if (named) {
            break;
        }
    }
}

// One reading of the tree of `tree`: each directive the decider changes is
// replaced.
ConfigReadOutcome readAndReplace(const std::string& mainPath, const ServerAnswer* tree, const std::string& quoted,
                                 ConfigViewBuilder& builder, ChangeDecider& decider, std::vector<int>& replaced,
                                 const std::function<const TextSink*(std::size_t file)>& copyTo,
                                 const std::function<LineReader&()>& openMain) {
    ConfigReadOptions options = viewReadOptions(tree);
    options.heads.push_back(DIRECTORY);
    options.directives.push_back(USE);
    options.copyTo = copyTo;
    // Clears the counts of an earlier reading, which would otherwise be added to this one's.
    replaced.assign(builder.view().files.size(), 0);
    const ConfigVisitor visitor = [&](const ConfigDirective& directive, std::string& replacement) {
        // The builder takes the directive before the decider is asked, so the view already
        // includes it when the choice is made.
        const auto block = builder.take(directive);
        if (!decider.decide(directive, block)) {
            return false;
        }
        if (const auto argument = decider.macroArgument(directive)) {
            replacement.append(useLineWithArgument(directive.lines, *argument, quoted));
        } else {
            appendReplacement(directive.lines, quoted, directive.kind == DirectiveKind::SectionHead, replacement);
        }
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
    while (indent < first.size() && isBlankInLine(first[indent])) {
        ++indent;
    }
    // With the path "/new" in quotes, an indented "DocumentRoot \" continued by "/old" on a second
    // line becomes the indented name and "/new" on one line, then an empty line. Two line ends
    // went in and two come out.
    out.append(first.substr(0, indent));
    appendNameAsWritten(lines, indent, out);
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
                                   const std::function<LineReader&()>& openMain, const ServerAnswer* ownTree) {
    // Only the include tree falls back to `ownTree`. The chooser, the decider and the plan below
    // still get `answer`, null in that case.
    const ServerAnswer* tree = answer != nullptr ? answer : ownTree;
    const std::string quoted = apacheQuoted(projectPath);
    ConfigRewrite rewrite;
    std::vector<int> replaced;
    // The first reading decides each line with what has been read so far.
    ConfigViewBuilder builder(configFiles(mainPath, tree));
    LocalhostChooser chooser(builder.view(), answer);
    ChangeDecider decider(builder.view(), chooser, answer, nullptr);
    rewrite.read = readAndReplace(mainPath, tree, quoted, builder, decider, replaced, copyTo, openMain);
    rewrite.readings = 1;
    if (!rewrite.read.read) {
        return rewrite;
    }
    rewrite.plan = planChanges(builder.view(), answer);
    // Planning had to wait until the whole view was read. Where the decisions already match it,
    // the copies made so far stand and the second reading is saved.
    if (!decider.agreesWith(rewrite.plan)) {
        // A second follows the plan for the whole configuration.
        ConfigViewBuilder again(configFiles(mainPath, tree));
        LocalhostChooser chooserAgain(again.view(), answer);
        ChangeDecider exact(again.view(), chooserAgain, answer, &rewrite.plan);
        rewrite.read = readAndReplace(mainPath, tree, quoted, again, exact, replaced, copyTo, openMain);
        rewrite.readings = 2;
        if (!rewrite.read.read) {
            return rewrite;
        }
    }
    // The first builder's view is returned even after a second reading, since the plan was made
    // from it. It is moved out only here, once no decision needs it any more.
    rewrite.view = std::move(builder.view());
    for (std::size_t file = 0; file < replaced.size(); ++file) {
        if (replaced[file] > 0) {
            rewrite.files.push_back({file, rewrite.view.files[file], replaced[file]});
        }
    }
    return rewrite;
}

}  // namespace docroot
