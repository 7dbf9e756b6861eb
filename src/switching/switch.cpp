#include "switching/switch.h"

#include "switching/config_check.h"
#include "switching/rewrite.h"
#include "text/atomic_file.h"
#include "text/line_reader.h"

namespace docroot {

namespace {
SwitchOutcome failed(SwitchResult result, os::FileError error) {
    SwitchOutcome outcome;
    outcome.result = result;
    outcome.error = std::move(error);
    return outcome;
}
}  // namespace

SwitchOutcome switchProject(const std::string& httpdConfPath, const Project& project, os::ServiceManager& manager,
                            const RetryClock& clock, const std::function<void()>& applied) {
    SwitchOutcome outcome;
    AtomicFile out(httpdConfPath, CONFIG_TEMP_FILE);
    {
        LineReader in;
        os::ErrorCode error = 0;
        if (!openLineReader(in, httpdConfPath, &error)) {
            return failed(SwitchResult::ReadFailed, {httpdConfPath, error});
        }
        if (!out.create()) {
            return failed(SwitchResult::WriteFailed, out.error());
        }
        rewriteConfig(in, [&out](std::string_view text) { out.write(text); }, project.src);
        if (in.failed()) {
            return failed(SwitchResult::ReadFailed, {httpdConfPath, in.error()});
        }
    }
    if (!out.finish()) {
        return failed(SwitchResult::WriteFailed, out.error());
    }
    // A configuration the server would refuse must not take the server down.
    ServerVerdict verdict = checkWithServer(httpdConfPath, CONFIG_TEMP_FILE);
    if (verdict.refused) {
        outcome.result = SwitchResult::Refused;
        outcome.serverLines = std::move(verdict.lines);
        return outcome;
    }
    if (!out.commit()) {
        return failed(SwitchResult::WriteFailed, out.error());
    }
    applied();
    outcome.restart = restartService(manager, clock);
    return outcome;
}

}  // namespace docroot
