#include "switching/change_plan.h"

#include <algorithm>

#include "apache/vocabulary.h"
#include "text/paths.h"

namespace docroot {

namespace {

std::string rootKeyOf(const std::optional<std::string>& root) {
    return root ? configPathKey({}, *root) : std::string();
}

// Whether `decided` holds only the decision `expected`.
template <typename Decided>
bool onlyDecided(const Decided& decided, bool expected) {
    return expected ? !decided.kept : !decided.changed;
}

// A host a macro makes follows where its DocumentRoot is one argument of
// its Use; a host without one has the main server's and needs nothing.
void planMacroHost(const ConfigView& view, const ServerAnswer& answer, const MacroHost& host, ChangePlan& plan) {
    const MacroRoot made = macroHostRoot(host.use, host.line, answer);
    const std::string usedIn = answerPath(answer, host.use.usedIn);
    if (made.fault == MacroRootFault::None && made.argument) {
        const auto file = std::find_if(view.files.begin(), view.files.end(),
                                       [&](const std::string& known) { return sameFileAnyway(known, usedIn); });
        if (file != view.files.end()) {
            plan.macroChanges.push_back(
                {static_cast<std::size_t>(file - view.files.begin()), host.use.usedAt, *made.argument});
            return;
        }
    }
    if (made.fault != MacroRootFault::None || made.root) {
        plan.macroRefusals.push_back({usedIn, host.use.usedAt, made.useLine,
                                      made.fault == MacroRootFault::None ? MacroRootFault::NotFound : made.fault,
                                      made.error});
    }
}

}  // namespace

ChangePlan planChanges(const ConfigView& view, const ServerAnswer* answer) {
    ChangePlan plan;
    plan.mainRoots = view.mainRootKeys;
    if (answer != nullptr && !answer->mainDocumentRoot.empty()) {
        plan.mainRoots.insert(configPathKey({}, answer->mainDocumentRoot));
    }
    plan.localhost = localhostHostsOf(view, answer);
    for (const auto& host : plan.localhost.hosts) {
        plan.hostRoots[host.block] = rootKeyOf(hostDocumentRoot(view, view.hosts[host.block], answer));
    }
    for (const auto& host : plan.localhost.macroHosts) {
        planMacroHost(view, *answer, host, plan);
    }
    return plan;
}

Candidate candidateOf(const ConfigDirective& directive) {
    if (directive.kind == DirectiveKind::Plain && directive.name == DOCUMENT_ROOT && !directive.arguments.empty()) {
        return Candidate::DocumentRoot;
    }
    if (directive.kind == DirectiveKind::SectionHead && directive.name == DIRECTORY && !directive.arguments.empty() &&
        directive.arguments[0] != REGULAR_EXPRESSION) {
        return Candidate::Directory;
    }
    return Candidate::None;
}

ChangeDecider::ChangeDecider(const ConfigView& view, LocalhostChooser& chooser, const ServerAnswer* answer,
                             const ChangePlan* plan)
    : view_(view), chooser_(chooser), plan_(plan) {
    if (answer != nullptr && !answer->mainDocumentRoot.empty()) {
        answerRoot_ = configPathKey({}, answer->mainDocumentRoot);
    }
}

std::optional<std::size_t> ChangeDecider::macroArgument(const ConfigDirective& directive) const {
    if (plan_ == nullptr || directive.kind != DirectiveKind::Plain || directive.name != USE) {
        return std::nullopt;
    }
    for (const auto& change : plan_->macroChanges) {
        if (change.file == directive.file && change.line == directive.lastLine) {
            return change.argument;
        }
    }
    return std::nullopt;
}

bool ChangeDecider::decide(const ConfigDirective& directive, std::optional<std::size_t> block) {
    if (macroArgument(directive)) {
        return true;
    }
    if (directive.name == VIRTUAL_HOST && block) {
        blockEvent(directive.kind, *block);
        return false;
    }
    const Candidate candidate = candidateOf(directive);
    if (candidate == Candidate::None) {
        return false;
    }
    if (candidate == Candidate::DocumentRoot && !block) {
        return true;  // every DocumentRoot of the main server follows the project
    }
    key_.clear();
    if (candidate == Candidate::Directory) {
        configPathKeyInto(directive.serverRoot, directive.arguments[0], key_, room_);
    }
    if (plan_ != nullptr) {
        const auto host = block ? plan_->hostRoots.find(*block) : plan_->hostRoots.end();
        if (candidate == Candidate::DocumentRoot) {
            return host != plan_->hostRoots.end();
        }
        if (block) {
            return host != plan_->hostRoots.end() && !host->second.empty() && host->second == key_;
        }
        return plan_->mainRoots.count(key_) > 0 ||
               std::any_of(plan_->hostRoots.begin(), plan_->hostRoots.end(),
                           [this](const auto& root) { return !root.second.empty() && root.second == key_; });
    }
    const bool changed = decideSoFar(candidate, key_, block);
    Decided& decided = !block                                 ? outside_[key_]
                       : candidate == Candidate::DocumentRoot ? blocks_[*block].documentRoot
                                                              : blocks_[*block].directories[key_];
    (changed ? decided.changed : decided.kept) = true;
    return changed;
}

// The main server's document root as far as the configuration is read: the
// server's account, else the last DocumentRoot so far.
std::string ChangeDecider::mainRootSoFar() const {
    if (!answerRoot_.empty() || !view_.mainDocumentRoot) {
        return answerRoot_;
    }
    return configPathKey({}, view_.mainDocumentRoot->value);
}

std::string ChangeDecider::hostRootSoFar(std::size_t block) const {
    const HostBlock& host = view_.hosts[block];
    return host.documentRoot ? configPathKey({}, host.documentRoot->value) : mainRootSoFar();
}

bool ChangeDecider::decideSoFar(Candidate candidate, const std::string& key, std::optional<std::size_t> block) {
    if (block) {
        if (!chooser_.answersLocalhost(*block)) {
            return false;
        }
        return candidate == Candidate::DocumentRoot || (!key.empty() && key == hostRootSoFar(*block));
    }
    return key == answerRoot_ || view_.mainRootKeys.count(key) > 0 || hostRoots_.count(key) > 0;
}

void ChangeDecider::blockEvent(DirectiveKind kind, std::size_t block) {
    if (kind == DirectiveKind::SectionHead) {
        chooser_.blockStarted(block);
    } else if (kind == DirectiveKind::SectionEnd) {
        chooser_.blockRead(block);
        if (plan_ == nullptr && chooser_.answersLocalhost(block)) {
            const std::string root = hostRootSoFar(block);
            if (!root.empty()) {
                hostRoots_.insert(root);
            }
        }
    }
}

bool ChangeDecider::agreesWith(const ChangePlan& plan) const {
    // Only a reading with the plan changes a Use line.
    if (!plan.macroChanges.empty()) {
        return false;
    }
    const auto changedOutside = [&plan](const std::string& key) {
        return plan.mainRoots.count(key) > 0 ||
               std::any_of(plan.hostRoots.begin(), plan.hostRoots.end(),
                           [&key](const auto& root) { return !root.second.empty() && root.second == key; });
    };
    for (const auto& [key, decided] : outside_) {
        if (!onlyDecided(decided, changedOutside(key))) {
            return false;
        }
    }
    for (const auto& [block, decisions] : blocks_) {
        const auto host = plan.hostRoots.find(block);
        const bool answers = host != plan.hostRoots.end();
        if ((decisions.documentRoot.changed || decisions.documentRoot.kept) &&
            !onlyDecided(decisions.documentRoot, answers)) {
            return false;
        }
        for (const auto& [key, decided] : decisions.directories) {
            if (!onlyDecided(decided, answers && !host->second.empty() && host->second == key)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace docroot
