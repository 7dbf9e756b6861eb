/*
 * Gives each project a local host name by changing up to three files: the tool's own file of
 * hosts, the lines in httpd.conf that include it, and a marked block in the system's hosts file. A
 * change runs in three steps over one shared state: prepare works out the new texts and writes
 * them to temporaries, check has the server judge the configuration they make, and commit puts
 * them in place. Later steps go by the flags prepare set, so the order must be kept. Two other
 * ways in stand beside this: one pairs projects with the sites now served, the other rewrites the
 * tool's file when another configuration change alters what it was made from.
 */
#include "switching/project_hosts.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "apache/config_paths.h"
#include "apache/vocabulary.h"
#include "os/hosts_file.h"
#include "projects/host_labels.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

// The whole of a file, every byte as it is; the system's reason where it
// cannot be read (one that is not there too).
os::Result<std::string> readWhole(const std::string& path) {
    const os::Result<int> opened = os::openForReading(path);
    if (!opened.ok()) {
        return {{}, opened.error};
    }
    os::Result<std::string> whole;
    char buffer[64 * 1024];
    for (;;) {
        const os::Result<std::size_t> got = os::readSome(opened.value, buffer, sizeof buffer);
        // The end of the file (nothing read, no error) and a failed read both leave here, so the
        // error is copied in either case. After a failure the value still holds the bytes read
        // before it: look at ok() before using it.
        if (!got.ok() || got.value == 0) {
            whole.error = got.error;
            break;
        }
        whole.value.append(buffer, got.value);
    }
    os::closeFile(opened.value);
    return whole;
}

// Lines are compared trimmed, so a block the user has indented is still found. It may be of any
// length, since it grows with the number of projects.
std::optional<MarkedLines> findHostsFileBlock(std::string_view text) {
    return findMarked(
        text, [](std::string_view line) { return trimView(line) == HOSTS_FILE_BEGIN; },
        [](std::string_view line) { return trimView(line) == HOSTS_FILE_END; },
        std::numeric_limits<std::size_t>::max());
}

// One line for each pair of name and address, between the two marks: two names and two addresses
// would give four lines, six with the marks. No projects leaves just the marks.
std::vector<std::string> hostsFileLines(const std::vector<std::string>& hostNames) {
    std::vector<std::string> lines{std::string(HOSTS_FILE_BEGIN)};
    for (const auto& name : hostNames) {
        for (const auto address : LOOPBACK_ADDRESSES) {
            lines.push_back(std::string(address).append(" ").append(name));
        }
    }
    lines.emplace_back(HOSTS_FILE_END);
    return lines;
}

// The names stand in the order of the labels. projectHostsOf takes names[i] for projects[i], so
// there must be one label for each project, in the same order.
std::vector<std::string> hostNamesOf(const ProjectList& projects) {
    std::vector<std::string> names;
    for (const auto& label : hostLabels(projects)) {
        names.push_back(localHostName(label));
    }
    return names;
}

// The names the tool's file `text` serves (it writes each ServerName on a
// line of its own).
std::vector<std::string> servedNames(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a line feed is taken to the end of the text, and `at` then becomes
        // the text's size, which ends the loop.
        const std::size_t feed = text.find('\n', at);
        std::string_view line = text.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
        at = feed == std::string_view::npos ? text.size() : feed + 1;
        std::string word;
        // The order of the tests matters: the first word must be the directive before the second
        // call puts its argument in the same `word`. "ServerName blog.localhost" gives
        // blog.localhost; a directive without an argument gives nothing.
        if (takeWord(line, word) && equalsNoCase(word, SERVER_NAME) && takeWord(line, word)) {
            names.push_back(word);
        }
    }
    return names;
}

SwitchOutcome failedWith(SwitchResult result, os::FileError error) {
    SwitchOutcome outcome;
    outcome.result = result;
    outcome.error = std::move(error);
    return outcome;
}

// The server's verdict in `reply`: a refusal (its lines with the user's
// files named), a check past its limit, a program that cannot run; or none.
SwitchOutcome verdictOf(const ServerReply& reply, const std::vector<StandInFile>& standIns) {
    // A program that cannot run is told before a time limit or a refusal, as there is then no
    // judgement of the configuration to report.
    if (!reply.cannotRun.path.empty()) {
        return failedWith(SwitchResult::ServerCannotRun, reply.cannotRun);
    }
    if (reply.timedOut) {
        return failedWith(SwitchResult::TimedOut, {});
    }
    if (reply.refused) {
        SwitchOutcome outcome;
        outcome.result = SwitchResult::Refused;
        outcome.serverLines = refusalLines(reply.lines, standIns);
        // The smaller of the two sizes is taken so that resize can just shorten the list; a plain
        // resize would pad a short refusal with empty lines.
        outcome.serverLines.resize(std::min(outcome.serverLines.size(), CONFIG_CHECK_LINES));
        return outcome;
    }
    // The callers take any result but Done as a failure, so Done must stay the default of
    // SwitchOutcome. A reply where the server did not run, with no error told, also ends here;
    // callers that need its account look at `ran` as well.
    return {};
}

// Fills the temporary and leaves the target to commit. False covers a failure to create it as well
// as one told by finish; the reason is then in the file's error().
bool writeWhole(AtomicFile& file, std::string_view text) {
    if (!file.create()) {
        return false;
    }
    file.write(text);
    return file.finish();
}

}  // namespace

// What prepare, check and commit share. The temporaries written in prepare belong to the
// AtomicFile members, so this must live from the first step to the last.
struct HostsSteps {
    // The parameter httpdConfPath is moved from at once, so the later initialisers read the member
    // through `this->`.
    HostsSteps(const DataFolder& data, std::string httpdConfPath, ServerProgram& server)
        : data(data),
          httpdConfPath(std::move(httpdConfPath)),
          server(server),
          hostsConf(hostsConfPath(this->httpdConfPath)),
          hostsFile(os::systemHostsFile()),
          main(this->httpdConfPath, data.configTemporary()),
          conf(hostsConf, data.hostTemporary(1)),
          names(hostsFile, data.hostsFileTemporary()) {}

    // The server's account of the configuration as it is, without the
    // tool's file; none where its program is not there. A refusal, or a
    // program that cannot run, is the outcome.
    SwitchOutcome askServer(std::optional<ServerAnswer>& account);
    // The server's account of the configuration as it will be, with the
    // files it was given named as the user knows them.
    void takeInstalled(const ServerReply& reply, const std::vector<StandInFile>& standIns);
    // Where the names are to be served: the hosts' own file written, and
    // httpd.conf's new text with the line that includes it. False, with
    // `outcome` told, where the change ends here.
    bool prepareServed(const HostsRequest& request, const std::string& mainText,
                       const std::optional<MarkedLines>& including, const os::Result<std::string>& confRead,
                       HostsOutcome& outcome);

    // Members are initialised in the order declared here, and later ones are built from earlier
    // ones: hostsConf and main from httpdConfPath, conf from hostsConf, names from hostsFile. Keep
    // that order when adding or moving one.
    DataFolder data;
    std::string httpdConfPath;
    // A reference, not a copy: the server object must outlive the change.
    ServerProgram& server;
    std::string hostsConf;
    std::string hostsFile;
    AtomicFile main;
    AtomicFile conf;
    AtomicFile names;
    // Exists just while check runs, and then only where the tool's file changes.
    std::unique_ptr<AtomicFile> checkCopy;
    // Files of the caller's to replace in the same commit. They are not owned and must still be
    // there when commit runs.
    std::vector<AtomicFile*> also;
    std::string newMain;  // httpd.conf's new text
    bool wasOn = false;
    bool mainChanges = false;
    bool confChanges = false;
    // A removal has no temporary, so it is kept apart from confChanges. The two are not set
    // together: one belongs to switching off, the other to being on.
    bool confRemoved = false;
    bool namesChange = false;
    // True once the server has run for this change, be it on the configuration as it was or as it
    // will be.
    bool checked = false;
    // The server's latest account, the tool's file included. Empty includedFiles means there is
    // none.
    ServerAnswer installed;
};

// Checks httpd.conf as it stands, before anything is written, so a refusal here is not due to this
// change.
SwitchOutcome HostsSteps::askServer(std::optional<ServerAnswer>& account) {
    const ServerReply reply = server.check(httpdConfPath, httpdConfPath, SERVER_ACCOUNT);
    checked = reply.ran;
    if (SwitchOutcome verdict = verdictOf(reply, {}); verdict.result != SwitchResult::Done) {
        return verdict;
    }
    if (reply.ran) {
        installed = parseServerAnswer(reply.lines);
        // A run whose lines name no files gives no account, and the configuration is then read
        // without one. `installed` keeps the full account; the caller gets a copy without the
        // tool's own hosts, which would otherwise count as sites already there.
        if (!installed.includedFiles.empty()) {
            account = withoutHostsConf(installed, httpdConfPath);
        }
    }
    return {};
}

bool HostsSteps::prepareServed(const HostsRequest& request, const std::string& mainText,
                               const std::optional<MarkedLines>& including, const os::Result<std::string>& confRead,
                               HostsOutcome& outcome) {
    std::optional<ServerAnswer> account;
    // asItIs tells the caller that the failure lies in the configuration before the change, not in
    // what the change would make of it.
    if (outcome.change = askServer(account); outcome.change.result != SwitchResult::Done) {
        outcome.asItIs = true;
        return false;
    }
    const HostsBasis basis = readHostsBasis(httpdConfPath, httpdConfPath, account ? &*account : nullptr);
    if (!basis.read.read) {
        outcome.change = failedWith(SwitchResult::ReadFailed, basis.read.error);
        return false;
    }
    // Nothing has been written by this point, so the change can end here with no temporary to take
    // back.
    if (basis.heads.empty()) {
        outcome.noPlace = true;
        return false;
    }
    const std::vector<std::string> hostNames = hostNamesOf(request.projects);
    // Only a name the file does not serve yet can be another site's now.
    std::vector<std::string> fresh;
    // Names in the tool's file count as served only where httpd.conf included it before. If it was
    // off, a file left behind excuses nothing and every name is tested.
    const std::vector<std::string> served =
        wasOn && confRead.ok() ? servedNames(confRead.value) : std::vector<std::string>();
    // If the file serves a.localhost and the projects now give a.localhost and b.localhost, only
    // b.localhost is tested. Without this the tool's own sites could be reported as taking their
    // own names.
    std::copy_if(hostNames.begin(), hostNames.end(), std::back_inserter(fresh), [&served](const std::string& name) {
        return std::find(served.begin(), served.end(), name) == served.end();
    });
    // An assignment, not a comparison: the taken name is kept for the caller, and having one ends
    // the change before the file is written.
    if ((outcome.taken = takenHostName(basis, fresh))) {
        return false;
    }
    const std::string newConf = hostsConfContent(basis, request.projects, hostNames);
    // A file that could not be read counts as changed. One that already has this content is left
    // alone, which can spare the server's check too.
    confChanges = !confRead.ok() || confRead.value != newConf;
    if (confChanges && !writeWhole(conf, newConf)) {
        outcome.change = failedWith(SwitchResult::WriteFailed, conf.error());
        return false;
    }
    // Lines already there are replaced where they stand, so if they are the same the text comes
    // out equal and httpd.conf is not rewritten.
    newMain = withMarked(mainText, including, hostsIncludeLines(httpdConfPath));
    return true;
}

// Replaces the account of the old configuration. The server was given temporaries, so their paths
// are put back to the user's files, or later readers would look for files that are gone.
void HostsSteps::takeInstalled(const ServerReply& reply, const std::vector<StandInFile>& standIns) {
    installed = parseServerAnswer(reply.lines);
    const auto usersFile = [&](std::string& path) {
        for (const auto& standIn : standIns) {
            if (sameConfigPath({}, answerPath(installed, path), standIn.path)) {
                path = standIn.file;
                return;
            }
        }
    };
    for (auto& file : installed.includedFiles) {
        usersFile(file.path);
        usersFile(file.includedBy);
    }
    for (auto& host : installed.virtualHosts) {
        usersFile(host.file);
    }
}

HostsChange::HostsChange(const DataFolder& data, std::string httpdConfPath, ServerProgram& server)
    : steps_(std::make_unique<HostsSteps>(data, std::move(httpdConfPath), server)) {}

// Defined here because unique_ptr needs the complete HostsSteps to destroy it.
HostsChange::~HostsChange() = default;

// Reads the files, settles whether the hosts will be on, and writes a temporary for each text that
// differs. A failure returns at once, and the user's files have not been touched.
HostsOutcome HostsChange::prepare(const HostsRequest& request) {
    HostsSteps& s = *steps_;
    HostsOutcome outcome;
    os::Result<std::string> mainRead = readWhole(s.httpdConfPath);
    if (!mainRead.ok()) {
        outcome.change = failedWith(SwitchResult::ReadFailed, {s.httpdConfPath, mainRead.error});
        return outcome;
    }
    const std::string mainText = std::move(mainRead.value);
    const std::optional<MarkedLines> including = findHostsInclude(mainText);
    s.wasOn = including.has_value();
    // InStep keeps whatever state httpd.conf shows: with the include lines there it refreshes the
    // hosts, without them it changes nothing.
    const bool willBeOn = request.target == HostsTarget::On || (request.target == HostsTarget::InStep && s.wasOn);

    // The system's hosts file: one that is not there is empty; one that
    // cannot be read matters only where its names were asked for.
    os::Result<std::string> namesRead = readWhole(s.hostsFile);
    const bool namesKnown = namesRead.ok() || os::isNotFound(namesRead.error);
    if (!namesKnown && request.target == HostsTarget::On && request.hostsFile) {
        outcome.change = failedWith(SwitchResult::ReadFailed, {s.hostsFile, namesRead.error});
        return outcome;
    }
    const std::string namesText = namesKnown ? std::move(namesRead.value) : std::string();
    // The block is a pair of offsets into namesText, so that text must stay unaltered until the
    // block has been replaced or taken out.
    const std::optional<MarkedLines> namesBlock = findHostsFileBlock(namesText);

    // Starts out equal to the old text, so a path below that leaves it alone makes no change to
    // the hosts file.
    std::string newNames = namesText;
    os::Result<std::string> confRead = readWhole(s.hostsConf);
    if (willBeOn) {
        if (!s.prepareServed(request, mainText, including, confRead, outcome)) {
            return outcome;
        }
        // A block already there is kept up to date even when the request does not ask for the
        // hosts file; otherwise its names would fall behind the projects.
        if (namesKnown && (request.hostsFile || namesBlock)) {
            newNames = withMarked(namesText, namesBlock, hostsFileLines(hostNamesOf(request.projects)));
        }
    } else if (request.target == HostsTarget::Off) {
        s.newMain = including ? withoutMarked(mainText, *including) : mainText;
        // Only a file known not to be there needs no removal. One that exists but cannot be read
        // is still to be removed.
        s.confRemoved = confRead.ok() || !os::isNotFound(confRead.error);
        if (namesBlock) {
            newNames = withoutMarked(namesText, *namesBlock);
        }
    } else {
        s.newMain = mainText;
    }
    s.mainChanges = s.newMain != mainText;
    if (s.mainChanges && !writeWhole(s.main, s.newMain)) {
        outcome.change = failedWith(SwitchResult::WriteFailed, s.main.error());
        return outcome;
    }
    // A hosts file that could not be read stands here as an empty text, which must not be taken
    // for its content and written over it.
    s.namesChange = namesKnown && newNames != namesText;
    if (s.namesChange && !writeWhole(s.names, newNames)) {
        outcome.change = failedWith(SwitchResult::WriteFailed, s.names.error());
    }
    return outcome;
}

// Keeps the address of `file`, which must live until commit. There it is replaced after the tool's
// file and before httpd.conf.
void HostsChange::commitAlso(AtomicFile& file) { steps_->also.push_back(&file); }

HostsOutcome HostsChange::check() {
    HostsSteps& s = *steps_;
    HostsOutcome outcome;
    // Only these two alter what the server reads while it is on. A change to the system's hosts
    // file alone needs no check.
    if (!s.mainChanges && !s.confChanges) {
        return outcome;
    }
    std::vector<StandInFile> standIns;
    std::string toCheck;
    if (s.confChanges) {
        // httpd.conf as it will be, its Include naming the new file: one
        // line for one, so that every other keeps its number.
        const std::string confTemporary = os::absolutePath(s.conf.temporaryPath());
        // The new httpd.conf names the tool's file by its final path, where the old content, or
        // nothing, still stands. The copy names the temporary instead, so the server reads the new
        // hosts.
        const std::string text = withMarked(s.newMain, findHostsInclude(s.newMain),
                                            {std::string(HOSTS_INCLUDE_COMMENT), includeDirective(confTemporary)});
        s.checkCopy = std::make_unique<AtomicFile>(std::string(), s.data.checkCopy(1));
        if (!writeWhole(*s.checkCopy, text)) {
            outcome.change = failedWith(SwitchResult::WriteFailed, s.checkCopy->error());
            return outcome;
        }
        toCheck = os::absolutePath(s.checkCopy->temporaryPath());
        standIns.push_back({confTemporary, s.hostsConf, {}});
    } else {
        // With the tool's file unchanged, the new httpd.conf can be checked as written: its
        // Include, if it has one, already leads to the right content.
        toCheck = os::absolutePath(s.main.temporaryPath());
    }
    standIns.insert(standIns.begin(), StandInFile{toCheck, s.httpdConfPath, {}});
    const ServerReply reply = s.server.check(s.httpdConfPath, toCheck, SERVER_ACCOUNT);
    // Removed at once, as a switch's check copies are.
    s.checkCopy.reset();
    // Keeps a run made in prepare: a check that did not run must not undo it.
    s.checked = s.checked || reply.ran;
    if (outcome.change = verdictOf(reply, standIns); outcome.change.result != SwitchResult::Done) {
        return outcome;
    }
    if (reply.ran) {
        s.takeInstalled(reply, standIns);
    }
    return outcome;
}

// Needs prepare to have succeeded, as the files listed here are the temporaries it finished. The
// list is in the order handed to commitAll.
HostsOutcome HostsChange::commit(const HistoryLabel& label, bool recorded) {
    HostsSteps& s = *steps_;
    HostsOutcome outcome;
    // The hosts file first: the one another program may hold, which then
    // changes nothing. The tool's file comes before the line that includes it.
    std::vector<AtomicFile*> files;
    if (s.namesChange) {
        files.push_back(&s.names);
    }
    if (s.confChanges) {
        files.push_back(&s.conf);
    }
    files.insert(files.end(), s.also.begin(), s.also.end());
    if (s.mainChanges) {
        files.push_back(&s.main);
    }
    const std::vector<std::string> removed =
        s.confRemoved ? std::vector<std::string>{s.hostsConf} : std::vector<std::string>();
    // Windows refuses to replace a file with the read-only attribute: it is
    // taken away for the replace, and given back whatever came of it.
    const bool readOnly = s.namesChange && os::hasReadOnlyAttribute(s.hostsFile).value;
    if (readOnly) {
        // If the attribute cannot be cleared, the commit ends here, before any file has been
        // replaced.
        if (const os::Result<> cleared = os::setReadOnlyAttribute(s.hostsFile, false); !cleared.ok()) {
            outcome.change = failedWith(SwitchResult::NotReplaced, {s.hostsFile, cleared.error});
            return outcome;
        }
    }
    const CommitOutcome committed = commitAll(s.data, files, removed, label, recorded);
    if (readOnly) {
        os::setReadOnlyAttribute(s.hostsFile, true);
    }
    switch (committed.result) {
        case CommitResult::Done:
            for (const AtomicFile* file : files) {
                outcome.change.replaced.push_back(file->target());
            }
            // Files taken away are reported with those replaced, so the caller sees every target
            // that changed.
            outcome.change.replaced.insert(outcome.change.replaced.end(), removed.begin(), removed.end());
            break;
        case CommitResult::NothingChanged:
            outcome.change = failedWith(SwitchResult::NotReplaced, committed.error);
            break;
        case CommitResult::NotFlushed:
            outcome.change = failedWith(SwitchResult::WriteFailed, committed.error);
            break;
        // Some files are new and some old: the new ones are passed on so that the caller can name
        // them.
        case CommitResult::PartlyChanged:
            outcome.change = failedWith(SwitchResult::PartlyCommitted, committed.error);
            outcome.change.committed = committed.newFiles;
            break;
    }
    return outcome;
}

bool HostsChange::changes() const {
    const HostsSteps& s = *steps_;
    return s.mainChanges || s.confChanges || s.confRemoved || s.namesChange;
}

bool HostsChange::wasOn() const { return steps_->wasOn; }

std::vector<ConfigSwitch::PreparedFile> HostsChange::preparedFiles() const {
    const HostsSteps& s = *steps_;
    std::vector<ConfigSwitch::PreparedFile> files;
    if (s.mainChanges) {
        files.push_back({s.httpdConfPath, s.main.temporaryPath()});
    }
    if (s.confChanges) {
        files.push_back({s.hostsConf, s.conf.temporaryPath()});
    }
    // An empty temporary stands for a file that will be gone. Readers of this list must not open
    // it as a path.
    if (s.confRemoved) {
        files.push_back({s.hostsConf, {}});
    }
    if (s.namesChange) {
        files.push_back({s.hostsFile, s.names.temporaryPath()});
    }
    return files;
}

bool HostsChange::checkedByServer() const { return steps_->checked; }

// Null where the server gave no account. The pointer leads into this change's own state: it ends
// with the change, and check may replace what it points to.
const ServerAnswer* HostsChange::installedAccount() const {
    return steps_->installed.includedFiles.empty() ? nullptr : &steps_->installed;
}

ProjectHostsState projectHostsOf(const StackState& state) {
    ProjectHostsState hosts;
    const ServedConfiguration& served = state.served;
    hosts.on = served.projectHostsOn;
    const ProjectList& projects = state.projects.projects;
    const std::vector<std::string> names = hostNamesOf(projects);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        // Begins with the name the project would get and no addresses, and stays so where the
        // hosts are off or no site matches.
        ProjectHost host{projects[i].name, projects[i].src, names[i], {}};
        if (hosts.on) {
            // Its own name where the file has it, else its folder's.
            auto site = std::find_if(served.projectHosts.begin(), served.projectHosts.end(), [&](const auto& site) {
                return equalsNoCase(site.host, host.host) && samePath(site.root, host.path);
            });
            // The name can differ while the folder is the same: if a project now gives
            // shop.localhost but the file still serves its folder as store.localhost,
            // store.localhost is shown, since that is the address that works now.
            if (site == served.projectHosts.end()) {
                site = std::find_if(served.projectHosts.begin(), served.projectHosts.end(),
                                    [&](const auto& site) { return samePath(site.root, host.path); });
            }
            if (site != served.projectHosts.end()) {
                host.host = site->host;
                // One address for each port: a site on 80 and 8080 gets two.
                for (const int port : site->ports) {
                    host.urls.push_back(hostUrl(site->host, port));
                }
            }
        }
        hosts.hosts.push_back(std::move(host));
    }
    const std::string hostsFile = os::systemHostsFile();
    // The path is given only where the file holds the tool's block, so an empty one means the
    // names are not there. A file that cannot be read counts the same.
    if (const os::Result<std::string> text = readWhole(hostsFile); text.ok() && findHostsFileBlock(text.value)) {
        hosts.hostsFile = hostsFile;
    }
    return hosts;
}

// Run on a change that is prepared but not yet committed: it works out the tool's file from the
// configuration that change will leave, and adds the new content to the same change. A default
// outcome also means there was nothing to do.
SwitchOutcome keepHostsInStep(ConfigSwitch& change, const DataFolder& data, const std::string& httpdConfPath) {
    const std::string hostsConf = hostsConfPath(httpdConfPath);
    if (!os::isRegularFile(hostsConf)) {
        return {};
    }
    const std::vector<ConfigSwitch::PreparedFile> prepared = change.preparedFiles();
    // Gives the temporary that will replace `target`, or null where the change leaves it alone.
    // The pointer leads into `prepared`, which must therefore outlive it.
    const auto temporaryOf = [&prepared](const std::string& target) -> const std::string* {
        for (const auto& file : prepared) {
            if (sameConfigPath({}, file.target, target)) {
                return &file.temporary;
            }
        }
        return nullptr;
    };
    const std::string* mainTemporary = temporaryOf(httpdConfPath);
    const std::string mainFile = mainTemporary != nullptr ? *mainTemporary : httpdConfPath;
    // Asked of the new httpd.conf, since the change itself may bring the include lines in or take
    // them out.
    const os::Result<bool> on = includesHostsConf(mainFile);
    if (!on.ok()) {
        // Names the user's httpd.conf even where its temporary was read, as that is the file the
        // user knows.
        return failedWith(SwitchResult::ReadFailed, {httpdConfPath, on.error});
    }
    if (!on.value) {
        return {};
    }
    // The configuration as the change leaves it: each file it changes read
    // from its new content.
    std::optional<ServerAnswer> willBe;
    if (const ServerAnswer* installed = change.installedAccount()) {
        willBe = withoutHostsConf(*installed, httpdConfPath);
        // Entry 0 is httpd.conf itself, whose new content is passed on as mainFile; only the files
        // it includes are pointed at their temporaries here.
        for (std::size_t i = 1; i < willBe->includedFiles.size(); ++i) {
            std::string& path = willBe->includedFiles[i].path;
            if (const std::string* temporary = temporaryOf(answerPath(*willBe, path))) {
                path = os::absolutePath(*temporary);
            }
        }
    }
    const HostsBasis basis = readHostsBasis(httpdConfPath, mainFile, willBe ? &*willBe : nullptr);
    if (!basis.read.read) {
        return failedWith(SwitchResult::ReadFailed, basis.read.error);
    }
    const LoadedProjects loaded = loadProjects(data);
    if (!loaded.read || basis.heads.empty()) {
        return {};  // the file is left as it is
    }
    const std::string content = hostsConfContent(basis, loaded.projects, hostNamesOf(loaded.projects));
    // The change may bring its own version of the tool's file. That version is the one to compare,
    // not the one about to be replaced.
    const std::string* restored = temporaryOf(hostsConf);
    const os::Result<std::string> now = readWhole(restored != nullptr ? *restored : hostsConf);
    // Equal content needs no write. A file that could not be read is taken as different and
    // written anew.
    if (now.ok() && now.value == content) {
        return {};
    }
    return change.changeAlso(hostsConf, content);
}

// The file is looked for first: include lines without it count as off, and httpd.conf is then not
// read, so no error from it can come up.
os::Result<bool> hostsAreOn(const std::string& httpdConfPath) {
    if (!os::isRegularFile(hostsConfPath(httpdConfPath))) {
        return {false};
    }
    return includesHostsConf(httpdConfPath);
}

}  // namespace docroot
