// Two instances of the built program started in one folder a few
// milliseconds apart under Wine, both switching one large configuration, to
// projects whose paths differ in length: the configuration ends as exactly
// one of the two results, both switches are reported, and the one that
// waited for the other went second, so its result is the one that stays.
#include <windows.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

constexpr std::size_t CONFIG_SIZE = 64u << 20;
constexpr int MAX_OFFSET_MS = 30;
constexpr int OFFSET_STEP_MS = 5;

const std::string SHORT_SRC = "c:/www/a";
const std::string LONG_SRC = "c:/www/" + std::string(100, 'l') + "/project";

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
    writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Short", "{PROJECT_SRC}" + SHORT_SRC,
                                                   "{PROJECT_NAME}Long", "{PROJECT_SRC}" + LONG_SRC}));
    const std::string list = chooserList("switch to", {"Short", "Long"});
    const std::string original = largeConfig("c:/www/old", CONFIG_SIZE);
    const std::string results[2] = {replaceAll(original, "\"c:/www/old\"", "\"" + SHORT_SRC + "\""),
                                    replaceAll(original, "\"c:/www/old\"", "\"" + LONG_SRC + "\"")};
    const std::string done = BANNER_TEXT + MENU_TEXT + list + SWITCHED;
    // Waiting for the other's switch before its own, or, where its first
    // look at the configuration met the other's replacement, at the start.
    const std::string waited[2] = {BANNER_TEXT + MENU_TEXT + list + LOCK_WAITING_TEXT + SWITCHED,
                                   BANNER_TEXT + LOCK_WAITING_TEXT + MENU_TEXT + list + SWITCHED};
    const auto input = [this](int i) { return temp.path / ("input-" + std::to_string(i)); };
    const auto output = [this](int i) { return temp.path / ("output-" + std::to_string(i)); };
    writeFile(input(0), "1\n1\n");
    writeFile(input(1), "1\n2\n");

    int overlapping = 0;
    int waitedAtStart = 0;
    int runs = 0;
    for (int offset = 0; offset <= MAX_OFFSET_MS; offset += OFFSET_STEP_MS) {
        for (const int first : {0, 1}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " ms, " + (first == 0 ? "short" : "long") + " first");
            writeFile(conf, original);
            std::optional<Instance> instances[2];
            instances[first].emplace(work, input(first), output(first));
            std::this_thread::sleep_for(std::chrono::milliseconds(offset));
            instances[1 - first].emplace(work, input(1 - first), output(1 - first));
            bool said[2] = {};
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(instances[i]->started());
                EXPECT_EQ(instances[i]->wait(), 1u) << i;  // the service is not there
                const std::string text = consoleText(readFile(output(i)));
                said[i] = text == waited[0] || text == waited[1];
                waitedAtStart += text == waited[1] ? 1 : 0;
                EXPECT_TRUE(text == done || said[i]) << "instance " << i << " said:\n" << text;
            }
            const std::string now = readFile(conf);
            const int stayed = now == results[0] ? 0 : now == results[1] ? 1 : -1;
            ASSERT_NE(stayed, -1) << "the configuration is neither result (" << now.size() << " bytes)";
            EXPECT_FALSE(said[0] && said[1]);
            if (said[0] || said[1]) {
                ++overlapping;
                EXPECT_TRUE(said[stayed]) << "the instance that waited did not switch last";
            }
            EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
            ++runs;
        }
    }
    std::cout << overlapping << " of " << runs << " runs overlapped (one instance waited for the other; "
              << waitedAtStart << " of them at the start)\n";
    RecordProperty("overlapping", overlapping);
    // Otherwise the runs hardly tested the race at all.
    EXPECT_GE(overlapping, runs / 4);
}

}  // namespace
}  // namespace docroot::testing
