// Exactly what pointing the server at a project changes: the main server's
// DocumentRoot lines and the <Directory> sections of its old document
// root, and the same for each virtual host that answers requests for
// localhost. Nothing else, however it is written.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <string>
#include <unordered_map>
#include <vector>

#include "apache/config_reader.h"
#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"

namespace docroot {

// The rules of a switch, for a configuration read whole. Paths are held as
// configPathKey gives them.
struct ChangePlan {
    // The main server's old document roots: the value of each DocumentRoot
    // outside every virtual host (all of them follow the project), and the
    // one the server reports.
    std::unordered_set<std::string> mainRoots;
    LocalhostHosts localhost;
    // The old document root of each block whose host answers localhost: its
    // own, else the main server's it inherits ("" where there is none).
    std::unordered_map<std::size_t, std::string> hostRoots;
    // The hosts for localhost that macros make: the Use lines whose argument
    // is the host's DocumentRoot, which follows the project there; and those
    // that cannot follow, which refuse the switch.
    struct MacroChange {
        std::size_t file = 0;  // among configFiles()
        int line = 0;          // of the Use
        std::size_t argument = 0;
    };
    std::vector<MacroChange> macroChanges;
    struct MacroRefusal {
        std::string file;
        int line = 0;
        std::string useLine;
        MacroRootFault fault = MacroRootFault::None;
        os::FileError error;
    };
    std::vector<MacroRefusal> macroRefusals;
};

ChangePlan planChanges(const ConfigView& view, const ServerAnswer* answer);

// A directive the rules may change, as the reader hands it on.
enum class Candidate { None, DocumentRoot, Directory };
Candidate candidateOf(const ConfigDirective& directive);

// Decides, directive by directive while the configuration is read, which
// ones change. Given a plan, it follows it. Without one, it decides with
// what has been read so far, and remembers each decision, so that
// `agreesWith` can tell at the end whether the plan for the whole
// configuration decides every one of them alike. Its memory follows the
// number of virtual hosts and of distinct <Directory> paths, never the
// number of lines.
class ChangeDecider {
public:
    ChangeDecider(const ConfigView& view, LocalhostChooser& chooser, const ServerAnswer* answer,
                  const ChangePlan* plan);

    // Whether `directive` changes; `block` is the block it stands in (or
    // begins or ends), if any, as ConfigViewBuilder::take returns it after
    // taking it in. Every directive of the reading passes through here.
    bool decide(const ConfigDirective& directive, std::optional<std::size_t> block);

    bool agreesWith(const ChangePlan& plan) const;

    // Where `directive` is a Use line whose argument the plan changes, that
    // argument (from 0): the line is rewritten with it alone replaced.
    std::optional<std::size_t> macroArgument(const ConfigDirective& directive) const;

private:
    // What was decided for one path: changed, kept, or both at times.
    struct Decided {
        bool changed = false;
        bool kept = false;
    };
    struct BlockDecisions {
        Decided documentRoot;
        std::unordered_map<std::string, Decided> directories;
    };

    bool decideSoFar(Candidate candidate, const std::string& key, std::optional<std::size_t> block);
    void blockEvent(DirectiveKind kind, std::size_t block);
    std::string mainRootSoFar() const;
    std::string hostRootSoFar(std::size_t block) const;

    const ConfigView& view_;
    LocalhostChooser& chooser_;
    const ChangePlan* plan_;
    std::string answerRoot_;  // the server's main document root, as a key; "" when unknown
    // The roots of the hosts for localhost whose blocks have been read (the
    // main server's are in the view).
    std::unordered_set<std::string> hostRoots_;
    std::unordered_map<std::string, Decided> outside_;
    std::unordered_map<std::size_t, BlockDecisions> blocks_;
    std::string key_;  // the key at hand, and room to make it
    std::string room_;
};

}  // namespace docroot
