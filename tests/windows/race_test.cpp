// Two instances of the built program racing to switch under Wine (see
// transcript/switch_race.h).
#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>

#include "transcript/switch_race.h"

namespace docroot::testing {
namespace {

constexpr std::size_t CONFIG_SIZE = 64u << 20;
constexpr int MAX_OFFSET_MS = 30;
constexpr int OFFSET_STEP_MS = 5;

// The built program in `workDir` with standard input and output from and to
// files; only these two handles are passed on.
class Instance {
public:
    Instance(const fs::path& workDir, const fs::path& input, const fs::path& output) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE in = ::CreateFileA(input.string().c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE out = ::CreateFileA(output.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = out;
        std::string commandLine = "\"" + std::string(DOCROOT_SWITCH_EXE) + "\"";
        started_ = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                   ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    workDir.string().c_str(), &startup, &process_) != 0;
        ::CloseHandle(in);
        ::CloseHandle(out);
    }
    ~Instance() {
        if (started_) {
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool started() const { return started_; }

    DWORD wait() {
        ::WaitForSingleObject(process_.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

class RaceTest : public TranscriptTest {};

TEST_F(RaceTest, TwoInstancesSwitchingAtOnceLeaveOneWholeResult) {
    SwitchRace race(dataFile("projects.cfg"), CONFIG_SIZE);
    const auto input = [this](int i) { return temp.path / ("input-" + std::to_string(i)); };
    const auto output = [this](int i) { return temp.path / ("output-" + std::to_string(i)); };
    for (int i = 0; i < 2; ++i) {
        writeFile(input(i), SwitchRace::INPUTS[i]);
    }
    for (int offset = 0; offset <= MAX_OFFSET_MS; offset += OFFSET_STEP_MS) {
        for (const int first : {0, 1}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " ms, " + (first == 0 ? "short" : "long") + " first");
            writeFile(conf, race.original);
            std::optional<Instance> instances[2];
            instances[first].emplace(work, input(first), output(first));
            std::this_thread::sleep_for(std::chrono::milliseconds(offset));
            instances[1 - first].emplace(work, input(1 - first), output(1 - first));
            std::string said[2];
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(instances[i]->started());
                EXPECT_EQ(instances[i]->wait(), 1u) << i;  // the service is not there
                said[i] = consoleText(readFile(output(i)));
            }
            race.judge(said, readFile(conf));
            EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
        }
    }
    RecordProperty("overlapping", race.overlapping);
    race.expectEnoughOverlaps();
}

}  // namespace
}  // namespace docroot::testing
