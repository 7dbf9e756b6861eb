#include "switching/switch.h"

#include <algorithm>
#include <map>
#include <memory>

#include "apache/server_answer.h"
#include "files/atomic_file.h"
#include "switching/rewrite.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

namespace {

SwitchOutcome failed(SwitchResult result, os::FileError error) {
    SwitchOutcome outcome;
    outcome.result = result;
    outcome.error = std::move(error);
    return outcome;
}

SwitchOutcome refused(const std::vector<std::string>& lines) {
    SwitchOutcome outcome;
    outcome.result = SwitchResult::Refused;
    outcome.serverLines = serverMessages(lines);
    outcome.serverLines.resize(std::min(outcome.serverLines.size(), CONFIG_CHECK_LINES));
    return outcome;
}

// Rewrites the file at `source` into `out`: a second time when the first
// pass could not decide every head alone. Done, or what failed.
SwitchResult rewriteInto(const std::string& source, AtomicFile& out, const RewriteRules& rules, HeadRule& heads,
                         os::FileError& error) {
    for (bool settled = false; !settled;) {
        LineReader in;
        os::ErrorCode code = 0;
        if (!openLineReader(in, source, &code)) {
            error = {source, code};
            return SwitchResult::ReadFailed;
        }
        if (!out.create()) {
            error = out.error();
            return SwitchResult::WriteFailed;
        }
        // The reader skips a UTF-8 byte order mark; the file keeps it.
        if (in.byteOrderMark() == ByteOrderMark::Utf8) {
            out.write(UTF8_BYTE_ORDER_MARK);
        }
        settled = rewriteConfig(
            in, [&out](std::string_view text) { out.write(text); }, rules, heads);
        if (in.failed()) {
            error = {source, in.error()};
            return SwitchResult::ReadFailed;
        }
    }
    if (!out.finish()) {
        error = out.error();
        return SwitchResult::WriteFailed;
    }
    return SwitchResult::Done;
}

// An Include directive that reads back as `path` exactly.
std::string includeOf(std::string_view indent, std::string_view path) {
    std::string line(indent);
    line.append("Include \"");
    for (const char c : path) {
        if (c == '\\' || c == '"') {
            line.push_back('\\');
        }
        line.push_back(c);
    }
    return line.append("\"");
}

// The virtual hosts for localhost outside httpd.conf, rewritten into
// temporary files, and the copies of the files that include them which let
// the server check the configuration as it will be.
class Plan {
public:
    Plan(const DataFolder& data, const ServerAnswer& answer, std::string src)
        : data_(data), answer_(answer), src_(std::move(src)) {}

    std::string absolute(const std::string& path) const { return answerPath(answer_, path); }

    SwitchResult rewriteHosts(const std::map<std::string, std::vector<int>>& hostsByFile, os::FileError& error) {
        for (const auto& [file, lines] : hostsByFile) {
            auto out = std::make_unique<AtomicFile>(absolute(file), data_.hostTemporary(changed_.size() + 1));
            RewriteRules rules{src_, false, lines};
            HeadRule heads;
            const SwitchResult result = rewriteInto(absolute(file), *out, rules, heads, error);
            if (result != SwitchResult::Done) {
                return result;
            }
            changed_.emplace(file, std::move(out));
        }
        return SwitchResult::Done;
    }

    // Writes the check copies from the main file (rewritten in `mainTemp`)
    // down to each changed file; returns the file the server is to check.
    std::string writeCheckCopies(const std::string& mainTemp, os::FileError& error) {
        if (answer_.includedFiles.empty() || changed_.empty()) {
            return mainTemp;
        }
        main_ = answer_.includedFiles.front().path;
        for (const auto& [file, out] : changed_) {
            for (std::string at = file; at != main_;) {
                const auto entry = std::find_if(answer_.includedFiles.begin(), answer_.includedFiles.end(),
                                                [&at](const IncludedFile& included) { return included.path == at; });
                if (entry == answer_.includedFiles.end() || entry->includedBy.empty()) {
                    break;
                }
                at = entry->includedBy;
                copied_.emplace(at, nullptr);
            }
        }
        std::size_t number = 0;
        for (auto& [file, copy] : copied_) {
            copy = std::make_unique<AtomicFile>(std::string(), data_.checkCopy(++number));
        }
        for (auto& [file, copy] : copied_) {
            if (!writeCheckCopy(file, file == main_ ? mainTemp : baseOf(file), *copy, error)) {
                return {};
            }
        }
        return checkPathOf(main_, mainTemp);
    }

    // Removes the check copies' files.
    void dropCheckCopies() { copied_.clear(); }

    bool changesFiles() const { return !changed_.empty(); }

    // Puts the rewritten files in place; the files changed so far are named
    // in `done`.
    bool commit(std::vector<std::string>& done, os::FileError& error) {
        for (auto& [file, out] : changed_) {
            if (!out->commit()) {
                error = out->error();
                return false;
            }
            done.push_back(absolute(file));
        }
        return true;
    }

private:
    std::string baseOf(const std::string& file) const {
        const auto changed = changed_.find(file);
        return changed != changed_.end() ? changed->second->temporaryPath() : absolute(file);
    }

    std::string checkPathOf(const std::string& file, const std::string& mainTemp) const {
        const auto copy = copied_.find(file);
        if (copy != copied_.end()) {
            return os::absolutePath(copy->second->temporaryPath());
        }
        return os::absolutePath(file == main_ ? mainTemp : baseOf(file));
    }

    // A copy of `base` (the content of `file`) whose Include lines that lead
    // to changed files name their rewritten copies instead.
    bool writeCheckCopy(const std::string& file, const std::string& base, AtomicFile& copy, os::FileError& error) {
        LineReader in;
        os::ErrorCode code = 0;
        if (!openLineReader(in, base, &code)) {
            error = {base, code};
            return false;
        }
        if (!copy.create()) {
            error = copy.error();
            return false;
        }
        // The Include lines of `file` that lead to a changed file, each with
        // every file it reads: found once, not once per line of a file that
        // may be large.
        std::map<int, std::vector<std::string>> substituted;
        for (const auto& included : answer_.includedFiles) {
            if (included.includedBy == file) {
                substituted[included.includeLine].push_back(included.path);
            }
        }
        std::erase_if(substituted, [this](const auto& entry) {
            return std::none_of(entry.second.begin(), entry.second.end(), [this](const std::string& child) {
                return changed_.count(child) > 0 || copied_.count(child) > 0;
            });
        });
        std::string_view line;
        for (int number = 1; nextLine(in, line); ++number) {
            const auto children = substituted.find(number);
            if (children == substituted.end()) {
                copy.write(line);
                copy.write(LINE_END);
                continue;
            }
            const std::string_view indent = line.substr(0, line.find_first_not_of(" \t"));
            for (const auto& child : children->second) {
                copy.write(includeOf(indent, checkPathOf(child, {})));
                copy.write(LINE_END);
            }
        }
        if (in.failed() || !copy.finish()) {
            error = in.failed() ? os::FileError{base, in.error()} : copy.error();
            return false;
        }
        return true;
    }

    DataFolder data_;
    const ServerAnswer& answer_;
    std::string src_;
    std::string main_;
    std::map<std::string, std::unique_ptr<AtomicFile>> changed_;
    std::map<std::string, std::unique_ptr<AtomicFile>> copied_;
};

}  // namespace

struct ConfigSwitch::Steps {
    Steps(const DataFolder& data, std::string httpdConfPath, const Project& project, ServerProgram& server)
        : data(data),
          httpdConfPath(std::move(httpdConfPath)),
          src(project.src),
          server(server),
          main(this->httpdConfPath, data.configTemporary()),
          rules{src, true, {}},
          plan(data, answer, src) {}

    DataFolder data;
    std::string httpdConfPath;
    std::string src;
    ServerProgram& server;
    AtomicFile main;
    RewriteRules rules;
    HeadRule heads;
    ServerAnswer answer;
    Plan plan;
    // The file the server is to check, where that is not what it checked
    // while it told the hosts.
    std::string toCheck;
    bool prepared = false;
};

ConfigSwitch::ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const Project& project,
                           ServerProgram& server)
    : steps_(std::make_unique<Steps>(data, std::move(httpdConfPath), project, server)) {}

ConfigSwitch::~ConfigSwitch() = default;

SwitchOutcome ConfigSwitch::prepare() {
    Steps& s = *steps_;
    os::FileError error;
    SwitchResult result = rewriteInto(s.httpdConfPath, s.main, s.rules, s.heads, error);
    if (result != SwitchResult::Done) {
        return failed(result, error);
    }
    // The server checks the new httpd.conf and says which virtual hosts
    // answer for localhost, and where they are defined.
    const std::string mainTemporary = s.data.configTemporary();
    const ServerReply reply = s.server.check(s.httpdConfPath, mainTemporary, SERVER_ACCOUNT);
    // Only a program that is not there at all lets the switch go on unchecked.
    if (!reply.cannotRun.path.empty()) {
        return failed(SwitchResult::ServerCannotRun, reply.cannotRun);
    }
    if (reply.refused) {
        return refused(reply.lines);
    }
    s.answer = parseServerAnswer(reply.lines);
    std::map<std::string, std::vector<int>> hostsByFile;
    for (const auto& host : localhostHosts(s.answer)) {
        if (os::sameFile(host.file, mainTemporary)) {
            s.rules.virtualHostLines.push_back(host.line);
        } else {
            hostsByFile[host.file].push_back(host.line);
        }
    }
    if (!s.rules.virtualHostLines.empty()) {
        result = rewriteInto(s.httpdConfPath, s.main, s.rules, s.heads, error);
    }
    if (result == SwitchResult::Done) {
        result = s.plan.rewriteHosts(hostsByFile, error);
    }
    if (result != SwitchResult::Done) {
        return failed(result, error);
    }
    // What the server accepted is not what will be installed any more: it
    // checks the whole of that again.
    if (!s.rules.virtualHostLines.empty() || !hostsByFile.empty()) {
        s.toCheck = s.plan.writeCheckCopies(mainTemporary, error);
        if (s.toCheck.empty()) {
            return failed(SwitchResult::WriteFailed, error);
        }
    }
    s.prepared = true;
    return {};
}

SwitchOutcome ConfigSwitch::check() {
    Steps& s = *steps_;
    if (!s.prepared || s.toCheck.empty()) {
        return {};
    }
    const ServerReply again = s.server.check(s.httpdConfPath, s.toCheck, {});
    // Removed at once: a process ended later (a closed console window) must
    // not leave them behind.
    s.plan.dropCheckCopies();
    s.toCheck.clear();
    if (!again.cannotRun.path.empty()) {
        return failed(SwitchResult::ServerCannotRun, again.cannotRun);
    }
    return again.refused ? refused(again.lines) : SwitchOutcome{};
}

SwitchOutcome ConfigSwitch::commit() {
    Steps& s = *steps_;
    s.plan.dropCheckCopies();
    SwitchOutcome outcome;
    os::FileError error;
    if (!s.plan.commit(outcome.alsoChanged, error) || !s.main.commit()) {
        if (error.path.empty()) {
            error = s.main.error();
        }
        if (outcome.alsoChanged.empty()) {
            return failed(SwitchResult::WriteFailed, error);
        }
        outcome.result = SwitchResult::PartlyCommitted;
        outcome.error = std::move(error);
        outcome.committed = std::move(outcome.alsoChanged);
        outcome.alsoChanged.clear();
    }
    return outcome;
}

}  // namespace docroot
