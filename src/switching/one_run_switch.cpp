// The switch in one run of the server: where the tool can tell the include
// tree itself, every file that changes is rewritten and the server checks
// the whole at once; its account of that run must confirm the tree and
// every line decided, or the switch takes the usual way.
#include <map>
#include <string>

#include "apache/config_reader.h"
#include "files/content_hash.h"
#include "switching/switch_steps.h"

namespace docroot {

bool SwitchSteps::asTreeAccount(ServerAnswer& told, const ServerAnswer& tree) const {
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
        host.file = withMacroFiles(host.file, usersPath);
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

OneRunOutcome SwitchSteps::rewriteAtOnce(const ServerAnswer& tree, const IntoFile& intoMain) {
    const OneRunOutcome NOT_CONFIRMED{OneRunResult::NotConfirmed, {}};
    const auto failedWith = [](SwitchOutcome failure) {
        return OneRunOutcome{OneRunResult::Failed, std::move(failure)};
    };
    answer = tree;
    std::map<std::size_t, TextSink> sinks;
    const IntoFile intoFile = intoFiles(intoMain, sinks);
    const ConfigRewrite own = rewriteConfiguration(httpdConfPath, nullptr, src, intoFile, {}, &tree);
    bool mainNow = false;
    if (!own.read.read) {
        return NOT_CONFIRMED;  // the server is asked first, and the reading tells what failed
    }
    if (SwitchOutcome finished = finishFiles(own, mainNow); finished.result != SwitchResult::Done) {
        return failedWith(std::move(finished));
    }
    if (plan.empty()) {
        return NOT_CONFIRMED;  // httpd.conf alone: its own check tells the tree
    }
    mainChanges = mainNow;
    mainWritten = mainNow;
    const CheckCopiesOutcome whole = plan.writeCheckCopies(mainNow ? data.configTemporary() : httpdConfPath);
    if (whole.toCheck.empty()) {
        return failedWith(failed(SwitchResult::WriteFailed, whole.error));
    }
    const ServerReply reply = server.check(httpdConfPath, whole.toCheck, SERVER_ACCOUNT);
    // A program that cannot run or does not end is told; a refusal of what
    // the tool made of the tree alone is not (the usual way tells it).
    if (reply.timedOut || !reply.cannotRun.path.empty()) {
        checked = reply.ran;
        plan.dropCheckCopies();
        return failedWith(verdictOf(reply));
    }
    const bool accepted = reply.ran && verdictOf(reply).result == SwitchResult::Done;
    ServerAnswer told = parseServerAnswer(reply.lines);
    const bool sameTree = accepted && asTreeAccount(told, tree);
    plan.dropCheckCopies();
    if (!sameTree || !decidesAsOwn(own, tree, told)) {
        return NOT_CONFIRMED;
    }
    checked = true;
    installed = std::move(told);
    answer = accountBefore(installed);
    return {OneRunResult::Confirmed, {}};
}

bool SwitchSteps::decidesAsOwn(const ConfigRewrite& own, const ServerAnswer& tree, const ServerAnswer& told) {
    // A second reading, with the server's account of what it read, must
    // give the same files, byte for byte.
    const ServerAnswer before = accountBefore(told);
    std::map<std::size_t, ContentHash> hashes;
    std::map<std::size_t, TextSink> hashSinks;
    const ConfigRewrite exact = rewriteConfiguration(httpdConfPath, &before, src, [&](std::size_t file) {
        ContentHash& digest = hashes[file];
        digest.reset();  // a second reading writes the file again
        return &(hashSinks[file] = [&digest](std::string_view text) { digest.update(text); });
    });
    if (!exact.read.read || exact.files.size() != own.files.size() || !exact.plan.macroRefusals.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < exact.files.size(); ++i) {
        const std::size_t file = exact.files[i].file;
        if (file != own.files[i].file) {
            return false;
        }
        const AtomicFile& out = file == 0 ? main : plan.add(tree.includedFiles[file].path);
        if (hashes[file].digest() != out.contentHash()) {
            return false;
        }
    }
    takeSites(exact, before);
    return true;
}

}  // namespace docroot
