#include "switching/switch.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "apache/config_reader.h"
#include "apache/config_view.h"
#include "apache/server_answer.h"
#include "apache/server_program.h"
#include "files/atomic_file.h"
#include "files/content_hash.h"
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

// `lines` are the server's, as refusalLines gives them.
SwitchOutcome refused(std::vector<std::string> lines) {
    SwitchOutcome outcome;
    outcome.result = SwitchResult::Refused;
    outcome.serverLines = std::move(lines);
    outcome.serverLines.resize(std::min(outcome.serverLines.size(), CONFIG_CHECK_LINES));
    return outcome;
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

    // The temporary file for `file` (as the server names it); a new one the
    // first time.
    AtomicFile& add(const std::string& file) {
        const auto known = changed_.find(file);
        if (known != changed_.end()) {
            return *known->second;
        }
        auto out = std::make_unique<AtomicFile>(absolute(file), data_.hostTemporary(changed_.size() + 1));
        return *changed_.emplace(file, std::move(out)).first->second;
    }

    // Drops the files not in `kept`, whose temporary files are removed.
    void keepOnly(const std::set<std::string>& kept) {
        std::erase_if(changed_, [&kept](const auto& entry) { return kept.count(entry.first) == 0; });
    }

    bool empty() const { return changed_.empty(); }

    // Writes the check copies from the main file (in `mainBase`) down to each
    // changed file; returns the file the server is to check.
    std::string writeCheckCopies(const std::string& mainBase, os::FileError& error) {
        if (answer_.includedFiles.empty() || changed_.empty()) {
            return mainBase;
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
        copyStandIns_.clear();
        for (auto& [file, copy] : copied_) {
            if (!writeCheckCopy(file, file == main_ ? mainBase : baseOf(file), *copy, error)) {
                return {};
            }
        }
        return checkPathOf(main_, mainBase);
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

    // The files the server is given in the place of the user's: each
    // changed file's new content, and the check copies (`mainFile` for the
    // main one).
    void addStandIns(std::vector<StandInFile>& standIns, const std::string& mainFile) const {
        for (const auto& [file, out] : changed_) {
            standIns.push_back({os::absolutePath(out->temporaryPath()), out->target(), {}});
        }
        for (StandInFile standIn : copyStandIns_) {
            standIn.file = standIn.file == main_ ? mainFile : absolute(standIn.file);
            standIns.push_back(std::move(standIn));
        }
    }

private:
    std::string baseOf(const std::string& file) const {
        const auto changed = changed_.find(file);
        return changed != changed_.end() ? changed->second->temporaryPath() : absolute(file);
    }

    std::string checkPathOf(const std::string& file, const std::string& mainBase) const {
        const auto copy = copied_.find(file);
        if (copy != copied_.end()) {
            return os::absolutePath(copy->second->temporaryPath());
        }
        return os::absolutePath(file == main_ ? mainBase : baseOf(file));
    }

    // A copy of `base` (the content of `file`) whose Include lines that lead
    // to changed files name their rewritten copies instead.
    bool writeCheckCopy(const std::string& file, const std::string& base, AtomicFile& copy, os::FileError& error) {
        OpenedReader opened = openLineReader(base);
        if (!opened.opened) {
            error = opened.error;
            return false;
        }
        LineReader& in = opened.reader;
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
        StandInFile standIn{os::absolutePath(copy.temporaryPath()), file, {}};
        std::string_view line;
        int copyLine = 0;
        for (int number = 1; nextLine(in, line); ++number) {
            const auto children = substituted.find(number);
            if (children == substituted.end()) {
                copy.write(line);
                copy.write(LINE_END);
                ++copyLine;
                continue;
            }
            // An Include of several files names each on a line of its own.
            if (children->second.size() > 1) {
                standIn.expansions.push_back(
                    {number, copyLine + 1, static_cast<int>(children->second.size())});
            }
            const std::string_view indent = line.substr(0, line.find_first_not_of(" \t"));
            for (const auto& child : children->second) {
                copy.write(includeOf(indent, checkPathOf(child, {})));
                copy.write(LINE_END);
                ++copyLine;
            }
        }
        if (in.failed() || !copy.finish()) {
            error = in.failed() ? os::FileError{base, in.error()} : copy.error();
            return false;
        }
        copyStandIns_.push_back(std::move(standIn));
        return true;
    }

    DataFolder data_;
    const ServerAnswer& answer_;
    std::string main_;
    std::map<std::string, std::unique_ptr<AtomicFile>> changed_;
    std::map<std::string, std::unique_ptr<AtomicFile>> copied_;
    std::vector<StandInFile> copyStandIns_;  // the check copies', naming the file as the server does
};

}  // namespace

struct ConfigSwitch::Steps {
    Steps(const DataFolder& data, std::string httpdConfPath, ServerProgram& server)
        : data(data),
          httpdConfPath(std::move(httpdConfPath)),
          server(server),
          main(this->httpdConfPath, data.configTemporary()),
          plan(data, answer) {}

    using IntoFile = std::function<const TextSink*(std::size_t file)>;

    // A switch: the rules that point the files at the project.
    SwitchOutcome rewrite();
    // httpd.conf alone, into `main`; its view into `mainView`.
    SwitchOutcome rewriteMain(const IntoFile& intoMain, ConfigView& mainView, std::uint64_t& written);
    // Every file of the include tree the tool tells itself, checked by the
    // server at once; `confirmed` where the server's account of what it
    // checked confirms the tree and every line decided.
    SwitchOutcome rewriteAtOnce(const ServerAnswer& tree, const IntoFile& intoMain, bool& confirmed);
    // The server's account of the files it checked in the place of the
    // tree's, told with the tree's paths; false where its tree is another.
    bool asTreeAccount(ServerAnswer& told, const ServerAnswer& tree) const;
    // Where each file's copy goes: httpd.conf into `main`, the others into
    // the plan's files, whose sinks `sinks` keeps.
    IntoFile intoFiles(const IntoFile& intoMain, std::map<std::size_t, TextSink>& sinks);
    // The server's account with its main document root left out where it
    // is the project's (the server read the new httpd.conf): the view
    // then tells the old one.
    ServerAnswer accountBefore(ServerAnswer account) const;
    // The old main root and the other sites' hosts, as `rewrite` read them
    // with the server's account `account`.
    void takeSites(const ConfigRewrite& rewrite, const ServerAnswer& account);
    // Finishes the files `rewrite` changed and keeps only those in the plan;
    // whether httpd.conf is among them in `mainNow`.
    SwitchOutcome finishFiles(const ConfigRewrite& rewrite, bool& mainNow);
    // An undo: each file of the change gets its old bytes.
    SwitchOutcome restore();
    // Asks the server about the new httpd.conf: a refusal, or its account.
    SwitchOutcome askServer();
    // The server's verdict in `reply`: a refusal (a folder that does not
    // exist too, for a switch), or none.
    SwitchOutcome verdictOf(const ServerReply& reply) const;
    // The files the server was given in the place of the user's.
    std::vector<StandInFile> standIns() const;
    // A file of the configuration as the user knows it, from the server's name.
    std::string usersFile(const std::string& named) const;

    DataFolder data;
    std::string httpdConfPath;
    ServerProgram& server;
    std::string src;                       // a switch's project folder
    const HistoryEntry* undone = nullptr;  // an undo's change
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
    std::string oldRoot;
    std::vector<OtherSiteHost> otherSites;
};

std::vector<StandInFile> ConfigSwitch::Steps::standIns() const {
    std::vector<StandInFile> standIns;
    if (mainWritten) {
        standIns.push_back({os::absolutePath(main.temporaryPath()), httpdConfPath, {}});
    }
    plan.addStandIns(standIns, httpdConfPath);
    return standIns;
}

std::string ConfigSwitch::Steps::usersFile(const std::string& named) const {
    if (!answer.includedFiles.empty() && named == answer.includedFiles.front().path) {
        return httpdConfPath;
    }
    return answerPath(answer, named);
}

SwitchOutcome ConfigSwitch::Steps::verdictOf(const ServerReply& reply) const {
    // Only a program that is not there at all lets the switch go on unchecked.
    if (!reply.cannotRun.path.empty()) {
        return failed(SwitchResult::ServerCannotRun, reply.cannotRun);
    }
    if (reply.timedOut) {
        return failed(SwitchResult::TimedOut, {});
    }
    if (reply.refused) {
        return refused(refusalLines(reply.lines, standIns()));
    }
    // The server starts without a virtual host's missing DocumentRoot, and
    // the host then answers 403: not a switch to make.
    if (!src.empty()) {
        if (auto missing = missingRootWarnings(reply.lines, src); !missing.empty()) {
            return refused(refusalLines(missing, standIns()));
        }
    }
    return {};
}

SwitchOutcome ConfigSwitch::Steps::askServer() {
    const ServerReply reply =
        server.check(httpdConfPath, mainChanges ? data.configTemporary() : httpdConfPath, SERVER_ACCOUNT);
    checked = reply.ran;
    if (SwitchOutcome verdict = verdictOf(reply); verdict.result != SwitchResult::Done) {
        return verdict;
    }
    answer = parseServerAnswer(reply.lines);
    return {};
}

SwitchOutcome ConfigSwitch::Steps::rewriteMain(const IntoFile& intoMain, ConfigView& mainView,
                                              std::uint64_t& written) {
    ConfigRewrite first = rewriteConfiguration(httpdConfPath, nullptr, src, intoMain);
    if (!first.read.read) {
        return failed(SwitchResult::ReadFailed, first.read.error);
    }
    mainChanges = !first.files.empty();
    if (mainChanges && !main.finish()) {
        return failed(SwitchResult::WriteFailed, main.error());
    }
    mainWritten = mainChanges;
    written = main.contentHash();
    oldRoot = mainDocumentRoot(first.view, nullptr).value_or("");
    otherSites = first.plan.localhost.otherSites;
    mainView = std::move(first.view);
    return {};
}

ConfigSwitch::Steps::IntoFile ConfigSwitch::Steps::intoFiles(const IntoFile& intoMain,
                                                            std::map<std::size_t, TextSink>& sinks) {
    return [this, &intoMain, &sinks](std::size_t file) -> const TextSink* {
        if (file == 0) {
            return intoMain(file);
        }
        AtomicFile& out = plan.add(answer.includedFiles[file].path);
        out.create();
        return &(sinks[file] = [&out](std::string_view text) { out.write(text); });
    };
}

ServerAnswer ConfigSwitch::Steps::accountBefore(ServerAnswer account) const {
    if (sameConfigPath({}, account.mainDocumentRoot, src)) {
        account.mainDocumentRoot.clear();
    }
    return account;
}

void ConfigSwitch::Steps::takeSites(const ConfigRewrite& rewrite, const ServerAnswer& account) {
    oldRoot = mainDocumentRoot(rewrite.view, &account).value_or("");
    otherSites.clear();
    for (OtherSiteHost site : rewrite.plan.localhost.otherSites) {
        site.file = usersFile(site.file);
        otherSites.push_back(std::move(site));
    }
}

SwitchOutcome ConfigSwitch::Steps::finishFiles(const ConfigRewrite& rewrite, bool& mainNow) {
    std::set<std::string> others;
    mainNow = false;
    for (const auto& file : rewrite.files) {
        if (file.file == 0) {
            mainNow = true;
            if (!main.finish()) {
                return failed(SwitchResult::WriteFailed, main.error());
            }
            continue;
        }
        const std::string& name = answer.includedFiles[file.file].path;
        others.insert(name);
        if (AtomicFile& out = plan.add(name); !out.finish()) {
            return failed(SwitchResult::WriteFailed, out.error());
        }
    }
    plan.keepOnly(others);
    return {};
}

bool ConfigSwitch::Steps::asTreeAccount(ServerAnswer& told, const ServerAnswer& tree) const {
    std::map<std::string, std::string> usersByGiven;  // by the key of the path given
    for (const StandInFile& standIn : standIns()) {
        usersByGiven.emplace(configPathKey({}, standIn.path), standIn.file);
    }
    const auto usersPath = [&](const std::string& named) {
        const std::string path = answerPath(told, named);
        const auto found = usersByGiven.find(configPathKey({}, path));
        return found != usersByGiven.end() ? found->second : path;
    };
    if (told.includedFiles.size() != tree.includedFiles.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tree.includedFiles.size(); ++i) {
        IncludedFile& file = told.includedFiles[i];
        const IncludedFile& own = tree.includedFiles[i];
        if (!sameConfigPath({}, usersPath(file.path), own.path) || file.includer != own.includer ||
            file.includeLine != own.includeLine) {
            return false;
        }
        file.path = own.path;
        file.includedBy = own.includedBy;
    }
    for (VirtualHost& host : told.virtualHosts) {
        const std::string path = usersPath(host.file);
        for (const IncludedFile& own : tree.includedFiles) {
            if (sameConfigPath({}, path, own.path)) {
                host.file = own.path;
                break;
            }
        }
    }
    return true;
}

SwitchOutcome ConfigSwitch::Steps::rewriteAtOnce(const ServerAnswer& tree, const IntoFile& intoMain,
                                                 bool& confirmed) {
    confirmed = false;
    answer = tree;
    std::map<std::size_t, TextSink> sinks;
    const IntoFile intoFile = intoFiles(intoMain, sinks);
    const ConfigRewrite own = rewriteConfiguration(httpdConfPath, nullptr, src, intoFile, {}, &tree);
    bool mainNow = false;
    if (!own.read.read) {
        return {};  // the server is asked first, and the reading tells what failed
    }
    if (SwitchOutcome finished = finishFiles(own, mainNow); finished.result != SwitchResult::Done) {
        return finished;
    }
    if (plan.empty()) {
        return {};  // httpd.conf alone: its own check tells the tree
    }
    mainChanges = mainNow;
    mainWritten = mainNow;
    os::FileError error;
    const std::string whole = plan.writeCheckCopies(mainNow ? data.configTemporary() : httpdConfPath, error);
    if (whole.empty()) {
        return failed(SwitchResult::WriteFailed, error);
    }
    const ServerReply reply = server.check(httpdConfPath, whole, SERVER_ACCOUNT);
    // A program that cannot run or does not end is told; a refusal of what
    // the tool made of the tree alone is not (the usual way tells it).
    if (reply.timedOut || !reply.cannotRun.path.empty()) {
        checked = reply.ran;
        plan.dropCheckCopies();
        return verdictOf(reply);
    }
    const bool accepted = reply.ran && verdictOf(reply).result == SwitchResult::Done;
    ServerAnswer told = parseServerAnswer(reply.lines);
    const bool sameTree = accepted && asTreeAccount(told, tree);
    plan.dropCheckCopies();
    if (!sameTree) {
        return {};
    }
    told = accountBefore(std::move(told));
    // The server's account decides every line as the tool's own did: the
    // same files, byte for byte.
    std::map<std::size_t, ContentHash> hashes;
    std::map<std::size_t, TextSink> hashSinks;
    const ConfigRewrite exact = rewriteConfiguration(httpdConfPath, &told, src, [&](std::size_t file) {
        ContentHash& digest = hashes[file];
        digest.reset();  // a second reading writes the file again
        return &(hashSinks[file] = [&digest](std::string_view text) { digest.update(text); });
    });
    if (!exact.read.read || exact.files.size() != own.files.size()) {
        return {};
    }
    for (std::size_t i = 0; i < exact.files.size(); ++i) {
        const std::size_t file = exact.files[i].file;
        if (file != own.files[i].file) {
            return {};
        }
        const AtomicFile& out = file == 0 ? main : plan.add(tree.includedFiles[file].path);
        if (hashes[file].digest() != out.contentHash()) {
            return {};
        }
    }
    confirmed = true;
    checked = true;
    answer = std::move(told);
    takeSites(exact, answer);
    return {};
}

SwitchOutcome ConfigSwitch::Steps::rewrite() {
    // First httpd.conf alone: the whole switch where the server's program
    // is not found, and else what it checks first. Its account then tells
    // the files of the configuration and the hosts that answer localhost.
    const TextSink toMain = [this](std::string_view text) { main.write(text); };
    const IntoFile intoMain = [&](std::size_t) -> const TextSink* {
        main.create();  // a failure is told by finish
        return &toMain;
    };
    ConfigView mainView;
    std::uint64_t checkedMain = 0;
    if (SwitchOutcome alone = rewriteMain(intoMain, mainView, checkedMain); alone.result != SwitchResult::Done) {
        return alone;
    }
    // Where the tool can tell the include tree itself and another file
    // changes, the server checks the whole at once, and its account of
    // that confirms the rest: one run instead of two.
    if (const auto tree = ownIncludeTree(httpdConfPath, mainView); tree && tree->includedFiles.size() > 1) {
        bool confirmed = false;
        if (SwitchOutcome once = rewriteAtOnce(*tree, intoMain, confirmed);
            once.result != SwitchResult::Done || confirmed) {
            return once;
        }
        plan.keepOnly({});
        answer = {};
        if (SwitchOutcome alone = rewriteMain(intoMain, mainView, checkedMain); alone.result != SwitchResult::Done) {
            return alone;
        }
    }
    if (SwitchOutcome asked = askServer(); asked.result != SwitchResult::Done) {
        return asked;
    }
    if (answer.includedFiles.empty()) {
        return {};  // no account: httpd.conf alone
    }
    const ServerAnswer before = accountBefore(answer);
    std::map<std::size_t, TextSink> sinks;
    const IntoFile intoFile = intoFiles(intoMain, sinks);
    const ConfigRewrite whole = rewriteConfiguration(httpdConfPath, &before, src, intoFile);
    if (!whole.read.read) {
        return failed(SwitchResult::ReadFailed, whole.read.error);
    }
    bool mainNow = false;
    if (SwitchOutcome finished = finishFiles(whole, mainNow); finished.result != SwitchResult::Done) {
        return finished;
    }
    takeSites(whole, before);
    // What the server checked is what will be installed, unless other
    // files change too or httpd.conf came out otherwise with its account.
    const bool sameMain = mainNow == mainChanges && (!mainNow || main.contentHash() == checkedMain);
    mainChanges = mainNow;
    mainWritten = mainNow;
    if (sameMain && plan.empty()) {
        return {};
    }
    os::FileError error;
    toCheck = plan.writeCheckCopies(mainChanges ? data.configTemporary() : httpdConfPath, error);
    if (toCheck.empty()) {
        return failed(SwitchResult::WriteFailed, error);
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

const std::string& ConfigSwitch::oldMainRoot() const { return steps_->oldRoot; }

const std::vector<OtherSiteHost>& ConfigSwitch::otherSites() const { return steps_->otherSites; }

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
    SwitchOutcome verdict = s.verdictOf(again);
    // Removed at once: a process ended later (a closed console window) must
    // not leave them behind.
    s.plan.dropCheckCopies();
    s.toCheck.clear();
    return verdict;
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
            outcome.otherSites = s.otherSites;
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
