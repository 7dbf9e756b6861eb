#include "switching/switch.h"

#include <algorithm>
#include <map>
#include <memory>

#include "apache/server_answer.h"
#include "apache/server_program.h"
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

// The files that change besides httpd.conf, each in a temporary file, and
// the copies of the files that include them which let the server check the
// configuration as it will be.
class Plan {
public:
    Plan(const DataFolder& data, const ServerAnswer& answer) : data_(data), answer_(answer) {}

    std::string absolute(const std::string& path) const { return answerPath(answer_, path); }

    // A new temporary file for `file` (as the server names it).
    AtomicFile& add(const std::string& file) {
        auto out = std::make_unique<AtomicFile>(absolute(file), data_.hostTemporary(changed_.size() + 1));
        return *changed_.emplace(file, std::move(out)).first->second;
    }

    SwitchResult rewriteHosts(const std::map<std::string, std::vector<int>>& hostsByFile, std::string_view src,
                              os::FileError& error) {
        for (const auto& [file, lines] : hostsByFile) {
            RewriteRules rules{src, false, lines};
            HeadRule heads;
            const SwitchResult result = rewriteInto(absolute(file), add(file), rules, heads, error);
            if (result != SwitchResult::Done) {
                return result;
            }
        }
        return SwitchResult::Done;
    }

    // Writes the check copies from the main file (in `mainTemp`) down to each
    // changed file; returns the file the server is to check.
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

    // The changed files, in the order they are put in place.
    void collect(std::vector<const AtomicFile*>& files) const {
        for (const auto& [file, out] : changed_) {
            files.push_back(out.get());
        }
    }
    void collect(std::vector<AtomicFile*>& files) const {
        for (const auto& [file, out] : changed_) {
            files.push_back(out.get());
        }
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
    std::string main_;
    std::map<std::string, std::unique_ptr<AtomicFile>> changed_;
    std::map<std::string, std::unique_ptr<AtomicFile>> copied_;
};

}  // namespace

struct ConfigSwitch::Steps {
    Steps(const DataFolder& data, std::string httpdConfPath, ServerProgram& server)
        : data(data),
          httpdConfPath(std::move(httpdConfPath)),
          server(server),
          main(this->httpdConfPath, data.configTemporary()),
          plan(data, answer) {}

    // A switch: the rules that point the files at the project.
    SwitchOutcome rewrite();
    // An undo: each file of the change gets its old bytes.
    SwitchOutcome restore();
    // Asks the server about the new httpd.conf: a refusal, or its account.
    SwitchOutcome askServer();

    DataFolder data;
    std::string httpdConfPath;
    ServerProgram& server;
    std::string src;                       // a switch's project folder
    const HistoryEntry* undone = nullptr;  // an undo's change
    HeadRule heads;
    AtomicFile main;
    ServerAnswer answer;
    Plan plan;
    bool mainChanges = true;
    bool mainWritten = false;
    bool checked = false;  // the server's program ran
    // The file the server is to check, where that is not what it checked
    // while it told the hosts.
    std::string toCheck;
    bool prepared = false;
};

SwitchOutcome ConfigSwitch::Steps::askServer() {
    const ServerReply reply =
        server.check(httpdConfPath, mainChanges ? data.configTemporary() : httpdConfPath, SERVER_ACCOUNT);
    checked = reply.ran;
    // Only a program that is not there at all lets the switch go on unchecked.
    if (!reply.cannotRun.path.empty()) {
        return failed(SwitchResult::ServerCannotRun, reply.cannotRun);
    }
    if (reply.refused) {
        return refused(reply.lines);
    }
    answer = parseServerAnswer(reply.lines);
    return {};
}

SwitchOutcome ConfigSwitch::Steps::rewrite() {
    os::FileError error;
    RewriteRules rules{src, true, {}};
    SwitchResult result = rewriteInto(httpdConfPath, main, rules, heads, error);
    if (result != SwitchResult::Done) {
        return failed(result, error);
    }
    mainWritten = true;
    // The server checks the new httpd.conf and says which virtual hosts
    // answer for localhost, and where they are defined.
    if (SwitchOutcome asked = askServer(); asked.result != SwitchResult::Done) {
        return asked;
    }
    const std::string mainTemporary = data.configTemporary();
    std::map<std::string, std::vector<int>> hostsByFile;
    for (const auto& host : localhostHosts(answer)) {
        if (os::sameFile(host.file, mainTemporary)) {
            rules.virtualHostLines.push_back(host.line);
        } else {
            hostsByFile[host.file].push_back(host.line);
        }
    }
    if (!rules.virtualHostLines.empty()) {
        result = rewriteInto(httpdConfPath, main, rules, heads, error);
    }
    if (result == SwitchResult::Done) {
        result = plan.rewriteHosts(hostsByFile, src, error);
    }
    if (result != SwitchResult::Done) {
        return failed(result, error);
    }
    // What the server accepted is not what will be installed any more: it
    // checks the whole of that again.
    if (!rules.virtualHostLines.empty() || !hostsByFile.empty()) {
        toCheck = plan.writeCheckCopies(mainTemporary, error);
        if (toCheck.empty()) {
            return failed(SwitchResult::WriteFailed, error);
        }
    }
    return {};
}

SwitchOutcome ConfigSwitch::Steps::restore() {
    const auto isMain = [this](const HistoryFile& file) { return os::sameFile(file.target, httpdConfPath); };
    mainChanges = std::any_of(undone->files.begin(), undone->files.end(), isMain);
    for (const auto& file : undone->files) {
        if (isMain(file) && (!main.create() || !main.writeContentOf(file.oldCopy) || !main.finish())) {
            return failed(SwitchResult::WriteFailed, main.error());
        }
        mainWritten = mainWritten || isMain(file);
    }
    if (SwitchOutcome asked = askServer(); asked.result != SwitchResult::Done) {
        return asked;
    }
    os::FileError error;
    for (const auto& file : undone->files) {
        if (isMain(file)) {
            continue;
        }
        AtomicFile& out = plan.add(file.target);
        if (!out.create() || !out.writeContentOf(file.oldCopy) || !out.finish()) {
            return failed(SwitchResult::WriteFailed, out.error());
        }
    }
    if (undone->files.size() > (mainChanges ? 1u : 0u)) {
        toCheck = plan.writeCheckCopies(mainChanges ? data.configTemporary() : httpdConfPath, error);
        if (toCheck.empty()) {
            return failed(SwitchResult::WriteFailed, error);
        }
    }
    return {};
}

ConfigSwitch::ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const Project& project,
                           ServerProgram& server)
    : steps_(std::make_unique<Steps>(data, std::move(httpdConfPath), server)) {
    steps_->src = project.src;
}

ConfigSwitch::ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const HistoryEntry& undone,
                           ServerProgram& server)
    : steps_(std::make_unique<Steps>(data, std::move(httpdConfPath), server)) {
    steps_->undone = &undone;
}

ConfigSwitch::~ConfigSwitch() = default;

const std::string& ConfigSwitch::oldMainRoot() const { return steps_->heads.lastRoot; }

std::vector<ConfigSwitch::PreparedFile> ConfigSwitch::preparedFiles() const {
    const Steps& s = *steps_;
    std::vector<PreparedFile> files;
    if (s.mainWritten) {
        files.push_back({s.httpdConfPath, s.main.temporaryPath()});
    }
    std::vector<const AtomicFile*> others;
    s.plan.collect(others);
    for (const AtomicFile* file : others) {
        files.push_back({file->target(), file->temporaryPath()});
    }
    return files;
}

bool ConfigSwitch::checkedByServer() const { return steps_->checked; }

SwitchOutcome ConfigSwitch::prepare() {
    SwitchOutcome outcome = steps_->undone != nullptr ? steps_->restore() : steps_->rewrite();
    steps_->prepared = outcome.result == SwitchResult::Done;
    return outcome;
}

SwitchOutcome ConfigSwitch::check() {
    Steps& s = *steps_;
    if (!s.prepared || s.toCheck.empty()) {
        return {};
    }
    const ServerReply again = s.server.check(s.httpdConfPath, s.toCheck, {});
    s.checked = s.checked || again.ran;
    // Removed at once: a process ended later (a closed console window) must
    // not leave them behind.
    s.plan.dropCheckCopies();
    s.toCheck.clear();
    if (!again.cannotRun.path.empty()) {
        return failed(SwitchResult::ServerCannotRun, again.cannotRun);
    }
    if (!again.cannotRun.path.empty()) {
        return failed(SwitchResult::ServerCannotRun, again.cannotRun);
    }
    return again.refused ? refused(again.lines) : SwitchOutcome{};
}

SwitchOutcome ConfigSwitch::commit(const HistoryLabel& label) {
    Steps& s = *steps_;
    s.plan.dropCheckCopies();
    std::vector<AtomicFile*> files;
    s.plan.collect(files);
    if (s.mainChanges) {
        files.push_back(&s.main);
    }
    const CommitOutcome committed = commitAll(s.data, files, label);
    SwitchOutcome outcome;
    switch (committed.result) {
        case CommitResult::Done:
            for (const AtomicFile* file : files) {
                if (file != &s.main) {
                    outcome.alsoChanged.push_back(file->target());
                }
            }
            break;
        case CommitResult::NothingChanged:
            return failed(SwitchResult::NotReplaced, committed.error);
        case CommitResult::NotFlushed:
            // Each file holds its new content, which may not survive a power
            // cut: not a switch to restart the service for.
            return failed(SwitchResult::WriteFailed, committed.error);
        case CommitResult::PartlyChanged:
            outcome = failed(SwitchResult::PartlyCommitted, committed.error);
            outcome.committed = committed.newFiles;
            break;
    }
    return outcome;
}

}  // namespace docroot
