#include "switching/switch.h"

#include <algorithm>
#include <memory>
#include <set>

#include "apache/config_reader.h"
#include "switching/history.h"
#include "switching/switch_steps.h"
#include "text/text.h"

namespace docroot {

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

std::vector<StandInFile> SwitchSteps::standIns() const {
    std::vector<StandInFile> standIns;
    if (mainWritten) {
        standIns.push_back({os::absolutePath(main.temporaryPath()), httpdConfPath, {}});
    }
    plan.addStandIns(standIns, httpdConfPath);
    return standIns;
}

std::string SwitchSteps::usersFile(const std::string& named) const {
    if (!answer.includedFiles.empty() && named == answer.includedFiles.front().path) {
        return httpdConfPath;
    }
    return answerPath(answer, named);
}

SwitchOutcome SwitchSteps::verdictOf(const ServerReply& reply) const {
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

SwitchOutcome SwitchSteps::askServer() {
    const ServerReply reply =
        server.check(httpdConfPath, mainChanges ? data.configTemporary() : httpdConfPath, SERVER_ACCOUNT);
    checked = reply.ran;
    if (SwitchOutcome verdict = verdictOf(reply); verdict.result != SwitchResult::Done) {
        return verdict;
    }
    answer = parseServerAnswer(reply.lines);
    // Hosts that macros make name the file the server read in the place of
    // httpd.conf; the tool reads the user's.
    if (!answer.includedFiles.empty()) {
        const std::string checked = answer.includedFiles.front().path;
        for (VirtualHost& host : answer.virtualHosts) {
            host.file = withMacroFiles(host.file,
                                       [&](const std::string& file) { return file == checked ? httpdConfPath : file; });
        }
    }
    installed = answer;
    return {};
}

SwitchOutcome SwitchSteps::rewriteMain(const IntoFile& intoMain, ConfigView& mainView, std::uint64_t& written) {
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
    oldRoot = followedRoot(first.view, nullptr, first.plan.localhost).value_or("");
    oldRootUnsure = first.view.conditionalMainRoot;
    otherSites = first.plan.localhost.otherSites;
    reading = {first.view, std::nullopt, first.plan.localhost, src};
    readingKept = true;
    mainView = std::move(first.view);
    return {};
}

SwitchSteps::IntoFile SwitchSteps::intoFiles(const IntoFile& intoMain, std::map<std::size_t, TextSink>& sinks) {
    return [this, &intoMain, &sinks](std::size_t file) -> const TextSink* {
        if (file == 0) {
            return intoMain(file);
        }
        AtomicFile& out = plan.add(answer.includedFiles[file].path);
        out.create();
        return &(sinks[file] = [&out](std::string_view text) { out.write(text); });
    };
}

ServerAnswer SwitchSteps::accountBefore(ServerAnswer account) const {
    if (sameConfigPath({}, account.mainDocumentRoot, src)) {
        account.mainDocumentRoot.clear();
    }
    return account;
}

void SwitchSteps::takeSites(const ConfigRewrite& rewrite, const ServerAnswer& account) {
    reading = {rewrite.view, account, rewrite.plan.localhost, src};
    readingKept = true;
    oldRoot = followedRoot(rewrite.view, &account, rewrite.plan.localhost).value_or("");
    oldRootUnsure = oldRootUnsure || rewrite.view.conditionalMainRoot;
    otherSites.clear();
    for (OtherSiteHost site : rewrite.plan.localhost.otherSites) {
        site.file = usersFile(site.file);
        otherSites.push_back(std::move(site));
    }
}

SwitchOutcome SwitchSteps::finishFiles(const ConfigRewrite& rewrite, bool& mainNow) {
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

SwitchOutcome SwitchSteps::rewrite() {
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
        switch (OneRunOutcome once = rewriteAtOnce(*tree, intoMain); once.result) {
            case OneRunResult::Confirmed:
                return {};
            case OneRunResult::Failed:
                return once.failure;
            case OneRunResult::NotConfirmed:
                break;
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
    return rewriteWithAccount(intoMain, checkedMain);
}

SwitchOutcome SwitchSteps::rewriteWithAccount(const IntoFile& intoMain, std::uint64_t checkedMain) {
    const ServerAnswer before = accountBefore(answer);
    std::map<std::size_t, TextSink> sinks;
    const IntoFile intoFile = intoFiles(intoMain, sinks);
    const ConfigRewrite whole = rewriteConfiguration(httpdConfPath, &before, src, intoFile);
    if (!whole.read.read) {
        return failed(SwitchResult::ReadFailed, whole.read.error);
    }
    if (!whole.plan.macroRefusals.empty()) {
        SwitchOutcome outcome;
        outcome.result = SwitchResult::MacroCannotFollow;
        outcome.macroRefusals = whole.plan.macroRefusals;
        return outcome;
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
    return writeCheckCopies();
}

SwitchOutcome SwitchSteps::writeCheckCopies() {
    CheckCopiesOutcome copies = plan.writeCheckCopies(mainChanges ? data.configTemporary() : httpdConfPath);
    if (copies.toCheck.empty()) {
        return failed(SwitchResult::WriteFailed, std::move(copies.error));
    }
    toCheck = std::move(copies.toCheck);
    return {};
}

void SwitchSteps::askOldRoot() {
    const ServerReply reply = server.check(httpdConfPath, httpdConfPath, {RUN_SETTINGS});
    if (reply.ran && !reply.refused) {
        if (const ServerAnswer settings = parseServerAnswer(reply.lines); !settings.mainDocumentRoot.empty()) {
            oldRoot = settings.mainDocumentRoot;
        }
    }
}

SwitchOutcome SwitchSteps::restore() {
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
        return writeCheckCopies();
    }
    return {};
}

ConfigSwitch::ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const Project& project,
                           ServerProgram& server)
    : steps_(std::make_unique<SwitchSteps>(data, std::move(httpdConfPath), server)) {
    steps_->src = project.src;
}

ConfigSwitch::ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const HistoryEntry& undone,
                           ServerProgram& server)
    : steps_(std::make_unique<SwitchSteps>(data, std::move(httpdConfPath), server)) {
    steps_->undone = &undone;
}

ConfigSwitch::~ConfigSwitch() = default;

const std::string& ConfigSwitch::oldMainRoot() const { return steps_->oldRoot; }

const ConfigSwitch::ReadingBefore* ConfigSwitch::readingBefore() const {
    const SwitchSteps& s = *steps_;
    return s.readingKept && s.undone == nullptr && s.prepared ? &s.reading : nullptr;
}

const std::vector<OtherSiteHost>& ConfigSwitch::otherSites() const { return steps_->otherSites; }

std::vector<ConfigSwitch::PreparedFile> ConfigSwitch::preparedFiles() const {
    const SwitchSteps& s = *steps_;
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

const ServerAnswer* ConfigSwitch::installedAccount() const {
    return steps_->installed.includedFiles.empty() ? nullptr : &steps_->installed;
}

SwitchOutcome ConfigSwitch::prepare() {
    SwitchSteps& s = *steps_;
    SwitchOutcome outcome = s.undone != nullptr ? s.restore() : s.rewrite();
    s.prepared = outcome.result == SwitchResult::Done;
    if (s.prepared && s.undone == nullptr && s.oldRootUnsure && s.checked) {
        s.askOldRoot();
    }
    return outcome;
}

SwitchOutcome ConfigSwitch::changeAlso(const std::string& file, std::string_view content) {
    SwitchSteps& s = *steps_;
    s.readingKept = false;  // the state after is then read again
    // Named as the server's account names it, so that the check copies lead to it.
    std::string named = file;
    for (const auto& included : s.answer.includedFiles) {
        if (sameConfigPath({}, s.usersFile(included.path), file)) {
            named = included.path;
            break;
        }
    }
    AtomicFile& out = s.plan.add(named);
    if (!out.create()) {
        return failed(SwitchResult::WriteFailed, out.error());
    }
    out.write(content);
    if (!out.finish()) {
        return failed(SwitchResult::WriteFailed, out.error());
    }
    return s.writeCheckCopies();
}

SwitchOutcome ConfigSwitch::check() {
    SwitchSteps& s = *steps_;
    if (!s.prepared || s.toCheck.empty()) {
        return {};
    }
    const ServerReply again = s.server.check(s.httpdConfPath, s.toCheck, {RUN_SETTINGS});
    s.checked = s.checked || again.ran;
    SwitchOutcome verdict = s.verdictOf(again);
    // The first account read a file that changes since: the main root may
    // be set there.
    if (verdict.result == SwitchResult::Done && again.ran) {
        if (const ServerAnswer settings = parseServerAnswer(again.lines); !settings.mainDocumentRoot.empty()) {
            s.installed.mainDocumentRoot = settings.mainDocumentRoot;
        }
    }
    // Removed at once: a process ended later (a closed console window) must
    // not leave them behind.
    s.plan.dropCheckCopies();
    s.toCheck.clear();
    return verdict;
}

SwitchOutcome ConfigSwitch::commit(const HistoryLabel& label) {
    SwitchSteps& s = *steps_;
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
                outcome.replaced.push_back(file->target());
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
