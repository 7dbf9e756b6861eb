// A switch, in steps the caller runs in order: prepare rewrites the
// configuration for the project (and the virtual hosts that answer for
// localhost, where the server has them) into temporary files; check lets the
// server check the configuration as it will be; commit puts every changed
// file in place. Nothing is in place before commit. The restart is the
// caller's, under the same lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_program.h"
#include "files/data_folder.h"
#include "os/file.h"
#include "projects/projects.h"
#include "switching/change_plan.h"
#include "switching/history.h"

namespace docroot {

struct SwitchSteps;

enum class SwitchResult {
    Done,             // the step succeeded
    ReadFailed,       // a configuration file could not be read
    WriteFailed,      // a rewritten file could not be written
    Refused,          // the server refused the rewritten configuration
    TimedOut,         // the server did not finish its check within CONFIG_CHECK_LIMIT
    NotReplaced,      // a file could not be put in place; every file holds its old content
    PartlyCommitted,  // a file could not be put in place, and one put in place before could not be put back
    ServerCannotRun,  // the server's program is there but could not be run: nothing was checked
    MacroCannotFollow,  // a host for localhost that a macro makes cannot follow the project: nothing was changed
};

struct SwitchOutcome {
    SwitchResult result = SwitchResult::Done;
    os::FileError error;                   // the file that failed, and why (ServerCannotRun: the program)
    // The server's answer, when it refused: its errors first, the user's
    // files named where it named the tool's temporary files.
    std::vector<std::string> serverLines;
    // Once committed: the files besides httpd.conf that now point at the project.
    std::vector<std::string> alsoChanged;
    // Once committed: every file replaced, in the order put in place.
    std::vector<std::string> replaced;
    // Once committed: each place where a virtual host named for another
    // site answers requests for localhost; it was left as it is.
    std::vector<OtherSiteHost> otherSites;
    // PartlyCommitted: the files that hold their new content.
    std::vector<std::string> committed;
    // MacroCannotFollow: each such host's Use line, and why.
    std::vector<ChangePlan::MacroRefusal> macroRefusals;
};

class ConfigSwitch {
public:
    // A switch of the configuration at `httpdConfPath` to `project`.
    ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const Project& project, ServerProgram& server);
    // The undo of a change in the history: its files get their old bytes back.
    ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const HistoryEntry& undone,
                 ServerProgram& server);
    ~ConfigSwitch();
    ConfigSwitch(const ConfigSwitch&) = delete;
    ConfigSwitch& operator=(const ConfigSwitch&) = delete;

    // Writes the new content of every file that changes into a temporary file
    // of the data folder. The server checks the new httpd.conf and tells the
    // files it reads and its virtual hosts; its answer may already be a
    // refusal. A switch to a folder that does not exist is refused too,
    // where the server warns only (a virtual host's DocumentRoot).
    SwitchOutcome prepare();
    // The server's verdict on the configuration as it will be, after prepare.
    SwitchOutcome check();
    // Puts the new files in place, every one or none (switching/history.h),
    // and records the change in the history as `label`.
    SwitchOutcome commit(const HistoryLabel& label);

    // After prepare, before check: `file`, a file of the configuration that
    // the tool writes whole (the hosts of every project,
    // switching/project_hosts.h), gets `content` in the same change: the
    // server checks it with the rest, and it is put in place with them.
    SwitchOutcome changeAlso(const std::string& file, std::string_view content);

    // After prepare: the main server's DocumentRoot before the switch, as
    // the server reads it ("" where none was seen).
    const std::string& oldMainRoot() const;

    // After prepare, for a switch whose files are only its own (no file
    // added by changeAlso): the configuration as the switch read it before
    // it changed it, which tells what it serves afterwards without reading
    // it again (every root that follows then names the project). None for
    // an undo and where another file joined the change.
    struct ReadingBefore {
        ConfigView view;
        std::optional<ServerAnswer> account;
        LocalhostHosts hosts;
        std::string project;  // the folder the switch points the server at
    };
    const ReadingBefore* readingBefore() const;
    // After prepare: where virtual hosts of other sites answer localhost.
    const std::vector<OtherSiteHost>& otherSites() const;

    // After prepare: each file that changes and the temporary file holding
    // its new content, httpd.conf first.
    struct PreparedFile {
        std::string target;
        std::string temporary;
    };
    std::vector<PreparedFile> preparedFiles() const;
    // Whether the server's program ran to check the configuration.
    bool checkedByServer() const;
    // After check: the server's account of the configuration as it is once
    // committed; none where the server's program was not found.
    const ServerAnswer* installedAccount() const;

private:
    std::unique_ptr<SwitchSteps> steps_;
};

}  // namespace docroot
