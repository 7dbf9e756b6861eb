// A switch, in steps the caller runs in order: prepare rewrites the
// configuration for the project (and the virtual hosts that answer for
// localhost, where the server has them) into temporary files; check lets the
// server check the configuration as it will be; commit puts every changed
// file in place. Nothing is in place before commit. The restart is the
// caller's, under the same lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apache/server_program.h"
#include "files/data_folder.h"
#include "os/file.h"
#include "projects/projects.h"

namespace docroot {

enum class SwitchResult {
    Done,             // the step succeeded
    ReadFailed,       // a configuration file could not be read
    WriteFailed,      // a rewritten file could not be written, or none could be put in place
    Refused,          // the server refused the rewritten configuration
    PartlyCommitted,  // some files were put in place, then one could not be
    ServerCannotRun,  // the server's program is there but could not be run: nothing was checked
};

struct SwitchOutcome {
    SwitchResult result = SwitchResult::Done;
    os::FileError error;                   // the file that failed, and why (ServerCannotRun: the program)
    std::vector<std::string> serverLines;  // the server's answer, when it refused
    // Once committed: the files besides httpd.conf that now point at the project.
    std::vector<std::string> alsoChanged;
    // PartlyCommitted: the files that now hold their new content.
    std::vector<std::string> committed;
};

class ConfigSwitch {
public:
    ConfigSwitch(const DataFolder& data, std::string httpdConfPath, const Project& project, ServerProgram& server);
    ~ConfigSwitch();
    ConfigSwitch(const ConfigSwitch&) = delete;
    ConfigSwitch& operator=(const ConfigSwitch&) = delete;

    // Rewrites every file that changes into a temporary file of the data
    // folder. The server is asked which virtual hosts answer for localhost;
    // its answer may already be a refusal.
    SwitchOutcome prepare();
    // The server's verdict on the configuration as it will be, after prepare.
    SwitchOutcome check();
    // Puts the rewritten files in place, the virtual-host files first.
    SwitchOutcome commit();

private:
    struct Steps;
    std::unique_ptr<Steps> steps_;
};

}  // namespace docroot
