// The state the steps of a switch share, and the steps themselves: the
// switch's own parts (switch.cpp, one_run_switch.cpp), not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apache/config_view.h"
#include "apache/server_answer.h"
#include "apache/server_program.h"
#include "files/atomic_file.h"
#include "files/data_folder.h"
#include "switching/changed_files.h"
#include "switching/rewrite.h"
#include "switching/switch.h"

namespace docroot {

SwitchOutcome failed(SwitchResult result, os::FileError error);
// `lines` are the server's, as refusalLines gives them.
SwitchOutcome refused(std::vector<std::string> lines);

// How the switch in one run of the server ended.
enum class OneRunResult {
    Confirmed,     // the server's account confirms the tree and every line decided: the switch is prepared
    NotConfirmed,  // the switch takes the usual way, the server's account of httpd.conf first
    Failed,        // the switch ends with `failure`
};

struct OneRunOutcome {
    OneRunResult result = OneRunResult::NotConfirmed;
    SwitchOutcome failure;
};

struct SwitchSteps {
    SwitchSteps(const DataFolder& data, std::string httpdConfPath, ServerProgram& server)
        : data(data),
          httpdConfPath(std::move(httpdConfPath)),
          server(server),
          main(this->httpdConfPath, data.configTemporary()),
          plan(data, answer) {}

    using IntoFile = std::function<const TextSink*(std::size_t file)>;

    // A switch: the rules that point the files at the project.
    SwitchOutcome rewrite();
    // Every file of the tree the server's account tells, the usual way;
    // `checkedMain` is the fingerprint of the httpd.conf the server checked.
    SwitchOutcome rewriteWithAccount(const IntoFile& intoMain, std::uint64_t checkedMain);
    // httpd.conf alone, into `main`; its view into `mainView`.
    SwitchOutcome rewriteMain(const IntoFile& intoMain, ConfigView& mainView, std::uint64_t& written);
    // Every file of the include tree the tool tells itself, checked by the
    // server at once (switching/one_run_switch.cpp).
    OneRunOutcome rewriteAtOnce(const ServerAnswer& tree, const IntoFile& intoMain);
    // Whether the server's account `told` of the tree decides every line as
    // the tool's own reading `own` did; the old root and other sites then
    // as it tells them.
    bool decidesAsOwn(const ConfigRewrite& own, const ServerAnswer& tree, const ServerAnswer& told);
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
    // The check copies of the changed files, and the file the server is to check.
    SwitchOutcome writeCheckCopies();
    // The old main root as the server takes it from the configuration as it
    // is, where the reading alone may not tell it.
    void askOldRoot();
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
    ChangedFiles plan;
    bool mainChanges = true;
    bool mainWritten = false;
    bool checked = false;  // the server's program ran
    // The file the server is to check, where that is not what it checked
    // while it told the hosts.
    std::string toCheck;
    bool prepared = false;
    std::string oldRoot;
    // The reading the rewrite followed, for the state after the switch.
    ConfigSwitch::ReadingBefore reading;
    bool readingKept = false;
    // The reading alone may not tell the old main root as the server takes
    // it: the server is asked about the configuration as it is.
    bool oldRootUnsure = false;
    std::vector<OtherSiteHost> otherSites;
    // The server's account of the configuration as it will be once the
    // files are in place; empty where its program was not found.
    ServerAnswer installed;
};

}  // namespace docroot
