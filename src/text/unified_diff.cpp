#include "text/unified_diff.h"

#include <deque>
#include <vector>

namespace docroot {

namespace {

// A file's name on its header line. A name with a space or a tab is followed
// by a tab, as GNU diff writes it (there before the time), so that patch
// takes the whole name.
std::string headerName(std::string_view name) {
    std::string line(name);
    if (name.find_first_of(" \t") != std::string_view::npos) {
        line.push_back('\t');
    }
    return line.append("\n");
}

// Lines that must agree for the two texts to count as together again.
constexpr std::size_t AGREEING_LINES = 3;

struct Side {
    explicit Side(LineReader& reader) : reader(reader) {}

    LineReader& reader;
    std::deque<std::string> ahead;  // read, not yet passed
    std::size_t next = 1;           // the number of ahead.front()
    bool ended = false;

    // Reads until `count` lines are ahead, or the text ends.
    void fill(std::size_t count) {
        std::string_view line;
        while (ahead.size() < count && !ended) {
            if (reader.next(line)) {
                ahead.emplace_back(line);
            } else {
                ended = true;
            }
        }
    }

    std::string take() {
        std::string line = std::move(ahead.front());
        ahead.pop_front();
        ++next;
        return line;
    }
};

struct Hunk {
    std::size_t oldStart = 0;
    std::size_t newStart = 0;
    std::size_t oldCount = 0;
    std::size_t newCount = 0;
    std::string lines;

    void add(char mark, const std::string& line) {
        lines.push_back(mark);
        lines.append(line).push_back('\n');
        oldCount += mark != '+' ? 1 : 0;
        newCount += mark != '-' ? 1 : 0;
    }
};

// As diff -u writes a range: an empty one names the line before it, one of
// a single line has no count.
std::string range(std::size_t start, std::size_t count) {
    if (count == 1) {
        return std::to_string(start);
    }
    return std::to_string(count == 0 ? start - 1 : start) + "," + std::to_string(count);
}

class DiffWriter {
public:
    DiffWriter(std::string_view oldName, std::string_view newName, const TextSink& out)
        : oldName_(oldName), newName_(newName), out_(out) {}

    void equal(const std::string& line, std::size_t oldNumber, std::size_t newNumber) {
        if (!open_) {
            before_.push_back({line, oldNumber, newNumber});
            if (before_.size() > DIFF_CONTEXT) {
                before_.pop_front();
            }
            return;
        }
        after_.push_back({line, oldNumber, newNumber});
        // A run of agreeing lines longer than the context on both sides of
        // it ends the hunk.
        if (after_.size() > 2 * DIFF_CONTEXT) {
            close();
            for (std::size_t i = after_.size() - DIFF_CONTEXT; i < after_.size(); ++i) {
                before_.push_back(after_[i]);
            }
            after_.clear();
        }
    }

    void change(Side& before, std::size_t removed, Side& after, std::size_t added) {
        if (!open_) {
            hunk_ = {};
            hunk_.oldStart = before_.empty() ? before.next : before_.front().oldNumber;
            hunk_.newStart = before_.empty() ? after.next : before_.front().newNumber;
            for (const auto& line : before_) {
                hunk_.add(' ', line.text);
            }
            before_.clear();
            open_ = true;
        }
        for (const auto& line : after_) {
            hunk_.add(' ', line.text);
        }
        after_.clear();
        for (std::size_t i = 0; i < removed; ++i) {
            hunk_.add('-', before.take());
        }
        for (std::size_t i = 0; i < added; ++i) {
            hunk_.add('+', after.take());
        }
    }

    void finish() {
        if (open_) {
            close();
        }
    }

private:
    struct Line {
        std::string text;
        std::size_t oldNumber;
        std::size_t newNumber;
    };

    void close() {
        for (std::size_t i = 0; i < after_.size() && i < DIFF_CONTEXT; ++i) {
            hunk_.add(' ', after_[i].text);
        }
        if (!headed_) {
            out_("--- " + headerName(oldName_) + "+++ " + headerName(newName_));
            headed_ = true;
        }
        out_("@@ -" + range(hunk_.oldStart, hunk_.oldCount) + " +" + range(hunk_.newStart, hunk_.newCount) + " @@\n");
        out_(hunk_.lines);
        open_ = false;
    }

    std::string_view oldName_;
    std::string_view newName_;
    const TextSink& out_;
    bool headed_ = false;
    bool open_ = false;
    Hunk hunk_;
    std::deque<Line> before_;  // the agreeing lines before the next change
    std::vector<Line> after_;  // the agreeing lines after the last change
};

// Whether the two sides agree again `i` and `j` lines ahead: for
// AGREEING_LINES lines, or to the end of both.
bool agreeFrom(const Side& before, std::size_t i, const Side& after, std::size_t j) {
    for (std::size_t k = 0; k < AGREEING_LINES; ++k) {
        const bool oldEnds = i + k >= before.ahead.size();
        const bool newEnds = j + k >= after.ahead.size();
        if (oldEnds || newEnds) {
            return oldEnds && newEnds && before.ended && after.ended;
        }
        if (before.ahead[i + k] != after.ahead[j + k]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool unifiedDiff(LineReader& before, LineReader& after, std::string_view oldName, std::string_view newName,
                 const TextSink& out) {
    Side old(before);
    Side now(after);
    DiffWriter writer(oldName, newName, out);
    for (;;) {
        old.fill(1);
        now.fill(1);
        if (old.ahead.empty() && now.ahead.empty()) {
            break;
        }
        if (!old.ahead.empty() && !now.ahead.empty() && old.ahead.front() == now.ahead.front()) {
            writer.equal(old.ahead.front(), old.next, now.next);
            old.take();
            now.take();
            continue;
        }
        // The fewest lines, removed and added, after which the two agree
        // again; the whole window where they do not within it.
        old.fill(DIFF_WINDOW + AGREEING_LINES);
        now.fill(DIFF_WINDOW + AGREEING_LINES);
        const std::size_t oldSpan = std::min(old.ahead.size(), DIFF_WINDOW);
        const std::size_t newSpan = std::min(now.ahead.size(), DIFF_WINDOW);
        std::size_t removed = oldSpan;
        std::size_t added = newSpan;
        bool found = false;
        for (std::size_t distance = 1; distance <= oldSpan + newSpan && !found; ++distance) {
            for (std::size_t i = distance > newSpan ? distance - newSpan : 0; i <= std::min(distance, oldSpan); ++i) {
                if (agreeFrom(old, i, now, distance - i)) {
                    removed = i;
                    added = distance - i;
                    found = true;
                    break;
                }
            }
        }
        writer.change(old, removed, now, added);
    }
    writer.finish();
    return !before.failed() && !after.failed();
}

}  // namespace docroot
