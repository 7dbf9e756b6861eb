// The sandbox, started by its script as scripts/run starts it: its address
// serves the project a newcomer switches to, and nothing it started is left
// running once the tool ends or Ctrl-C is pressed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/e2e_support.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds READY_LIMIT{30000};
constexpr milliseconds PAGE_LIMIT{10000};
constexpr milliseconds COMMAND_LIMIT{90000};
constexpr milliseconds END_LIMIT{60000};
constexpr milliseconds POLL{50};
constexpr const char* COMMAND_LINE_LABEL = "Command line:  ";
constexpr const char* OPEN_LABEL = "Open:          http://127.0.0.1:";

// The processes whose command line names `folder`, one line each.
std::vector<std::string> processesNaming(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string pid = entry->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry->path() / "cmdline", std::ios::binary);
        std::string cmdline{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(folder.string()) != std::string::npos) {
            found.push_back(pid + ": " + cmdline);
        }
    }
    return found;
}

// GET / until it answers `expected` or the time runs out; the last answer.
std::string pageAt(int port, const std::string& expected) {
    const auto deadline = steady_clock::now() + PAGE_LIMIT;
    for (;;) {
        std::string page = httpGet(port, "/");
        if (page == expected || steady_clock::now() > deadline) {
            return page;
        }
        std::this_thread::sleep_for(POLL);
    }
}

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path fifo = temp.path / "input";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        output = temp.path / "output.txt";
        writeFile(output, "");
        SpawnSettings settings;
        settings.input = fifo;
        settings.output = output;
        // In a session of its own, as a terminal runs it, so that Ctrl-C can
        // go to its process group.
        spawnProcess(sandbox,
                     {"/usr/bin/setsid", SANDBOX_SCRIPT, "--tool", DOCROOT_SWITCH_EXE, "--manager",
                      MANAGER_STAND_IN_EXE, "--port", std::to_string(freeLocalPort())},
                     settings);
        // Opens once the sandbox has opened its end: the input of its menus.
        input = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(input, 0);
        ASSERT_TRUE(awaitMenu()) << readFile(output);
        const std::string text = readFile(output);
        const auto open = text.find(OPEN_LABEL);
        const auto commandLine = text.find(COMMAND_LINE_LABEL);
        ASSERT_NE(open, std::string::npos) << text;
        ASSERT_NE(commandLine, std::string::npos) << text;
        port = std::stoi(text.substr(open + std::string_view(OPEN_LABEL).size()));
        const auto pathStart = commandLine + std::string_view(COMMAND_LINE_LABEL).size();
        const fs::path wrapper = text.substr(pathStart, text.find(' ', pathStart) - pathStart);
        ASSERT_EQ(wrapper.filename(), "docroot-switch") << text;
        root = wrapper.parent_path();
        ASSERT_TRUE(fs::is_directory(root)) << text;
    }

    void TearDown() override {
        if (input >= 0) {
            close(input);
        }
    }

    bool awaitMenu() const {
        const auto deadline = steady_clock::now() + READY_LIMIT;
        while (readFile(output).find("\nChoice: ") == std::string::npos) {
            if (steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(POLL);
        }
        return true;
    }

    // The sandbox's command line, as a user types it in another terminal.
    std::string command(const std::vector<std::string>& args, int& status) const {
        const fs::path out = temp.path / "command.txt";
        writeFile(out, "");
        std::vector<std::string> argv{(root / "docroot-switch").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        SpawnSettings settings;
        settings.output = out;
        status = runCommand(argv, settings, COMMAND_LIMIT);
        return readFile(out);
    }

    // Ends the sandbox's input, or sends Ctrl-C; then expects it to end
    // with `expectedStatus`, with its processes and its folder gone.
    void expectEverythingStoppedAfter(bool ctrlC, int expectedStatus) {
        const auto running = processesNaming(root);
        // The D-Bus daemon, the stand-in and the server at least.
        EXPECT_GE(running.size(), 3u);
        if (ctrlC) {
            kill(-sandbox.pid, SIGINT);
        } else {
            close(input);
            input = -1;
        }
        EXPECT_EQ(waitForExit(sandbox, END_LIMIT), expectedStatus) << readFile(output);
        std::string left;
        for (const auto& process : processesNaming(root)) {
            left += process + "\n";
        }
        EXPECT_EQ(left, "");
        EXPECT_FALSE(fs::exists(root));
        EXPECT_EQ(httpGet(port, "/"), "");
    }

    ScopedTempDir temp;
    fs::path output;
    ChildProcess sandbox;
    int input = -1;
    int port = 0;
    fs::path root;  // the sandbox's own folder
};

TEST_F(SandboxTest, TheFirstSwitchChangesWhatTheAddressServes) {
    const std::string firstPage = readFile(root / "wamp64" / "www" / "index.html");
    const std::string blogPage = readFile(root / "projects" / "blog" / "index.html");
    EXPECT_EQ(pageAt(port, firstPage), firstPage);

    int status = -1;
    const std::string switched = command({"switch", "blog"}, status);
    EXPECT_EQ(status, 0) << switched;
    EXPECT_EQ(switched,
              "HTTPD Modified! Project switched.\nThe virtual host for localhost in " +
                  (root / "wamp64" / "bin" / "apache" / "apache2.4" / "conf" / "extra" / "httpd-vhosts.conf").string() +
                  " points there too.\nRestarting WAMP Service, please wait...\nService started successfully!\n");
    const std::string shown = command({"status"}, status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("DocumentRoot: Blog (" + (root / "projects" / "blog").string() + ")\n"), std::string::npos)
        << shown;
    // The service's own command line names the file the tool switches.
    EXPECT_TRUE(shown.ends_with("Service wampapache: running\nhttpd.conf of the service wampapache: " +
                                (root / "wamp64" / "bin" / "apache" / "apache2.4" / "conf" / "httpd.conf").string() +
                                "\n"))
        << shown;

    EXPECT_EQ(pageAt(port, blogPage), blogPage);

    expectEverythingStoppedAfter(false, 0);
}

TEST_F(SandboxTest, CtrlCStopsEverything) {
    const std::string firstPage = readFile(root / "wamp64" / "www" / "index.html");
    EXPECT_EQ(pageAt(port, firstPage), firstPage);
    expectEverythingStoppedAfter(true, 130);
}

}  // namespace
}  // namespace docroot::testing
