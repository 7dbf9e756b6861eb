// The sandbox, started by its script as scripts/run starts it: its address
// serves the project a newcomer switches to; nothing it started is left
// running, nor its folder, however it ends (the menus' end, Ctrl-C, SIGTERM,
// a closed terminal, a second signal during the clean-up); and its server
// listens where it says, also when another program or another sandbox has
// the port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <thread>

#include "e2e/e2e_support.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds READY_LIMIT{60000};
constexpr milliseconds PAGE_LIMIT{10000};
constexpr milliseconds COMMAND_LIMIT{90000};
constexpr milliseconds END_LIMIT{90000};
constexpr milliseconds POLL{50};
constexpr const char* COMMAND_LINE_LABEL = "Command line:  ";
constexpr const char* OPEN_LABEL = "Open:          http://127.0.0.1:";
constexpr const char* READY_LINE = "Sandbox ready:";
constexpr const char* MENU_PROMPT = "Choice:";

// The processes whose command line names `folder`, one line each.
std::vector<std::string> processesNaming(const fs::path& folder) {
    std::vector<std::string> found;
    for (RunningProcess process : runningProcesses()) {
        std::replace(process.commandLine.begin(), process.commandLine.end(), '\0', ' ');
        if (process.commandLine.find(folder.string()) != std::string::npos) {
            found.push_back(std::to_string(process.pid) + ": " + process.commandLine);
        }
    }
    return found;
}

// Something accepts connections on 127.0.0.1:`port`.
bool listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A socket of another program on 127.0.0.1: bound to `port` (0: any free
// one), and listening or not. A socket that is bound only answers nobody,
// so that a look at the port finds it free, but no server can listen there.
struct PortHolder {
    int fd = -1;
    int port = 0;
    PortHolder(int wanted, bool listens) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(wanted));
        socklen_t size = sizeof address;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 && (!listens || listen(fd, 8) == 0)) {
            port = ntohs(address.sin_port);
        }
    }
    ~PortHolder() { close(fd); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
};

// The first sandbox folder a text names.
fs::path sandboxFolderIn(const std::string& text) {
    std::smatch match;
    return std::regex_search(text, match, std::regex("/tmp/docroot-sandbox\\.[A-Za-z0-9]+")) ? fs::path(match.str())
                                                                                             : fs::path();
}

// What a started sandbox printed: its address and folder.
struct Announced {
    int port = 0;
    fs::path root;
};

// Reads the address and the folder from the sandbox's opening text.
std::optional<Announced> announcedIn(const std::string& text) {
    const auto open = text.find(OPEN_LABEL);
    const auto commandLine = text.find(COMMAND_LINE_LABEL);
    if (open == std::string::npos || commandLine == std::string::npos) {
        return std::nullopt;
    }
    Announced announced;
    announced.port = std::stoi(text.substr(open + std::string_view(OPEN_LABEL).size()));
    const auto pathStart = commandLine + std::string_view(COMMAND_LINE_LABEL).size();
    const fs::path wrapper = text.substr(pathStart, text.find(' ', pathStart) - pathStart);
    if (wrapper.filename() != "docroot-switch") {
        return std::nullopt;
    }
    announced.root = wrapper.parent_path();
    return announced;
}

// After a sandbox has ended: the processes that name its folder, the
// folder, and whether its port is still listened on; "" when all are gone.
// Waits for the clean-up up to END_LIMIT.
std::string leftOf(const Announced& sandbox) {
    std::string left;
    waitUntil(
        [&] {
            left.clear();
            for (const auto& process : processesNaming(sandbox.root)) {
                left += process + "\n";
            }
            if (fs::exists(sandbox.root)) {
                left += "folder " + sandbox.root.string() + "\n";
            }
            if (sandbox.port != 0 && listening(sandbox.port)) {
                left += "a server on port " + std::to_string(sandbox.port) + "\n";
            }
            return left.empty();
        },
        END_LIMIT, POLL);
    return left;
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

// The sandbox's script in a session of its own, as a terminal runs it (so
// that Ctrl-C can go to its process group), its menus' input a FIFO.
class Sandbox {
public:
    explicit Sandbox(const fs::path& dir, int port) {
        const fs::path fifo = dir / "input";
        output = dir / "output.txt";
        writeFile(output, "");
        if (mkfifo(fifo.c_str(), 0600) != 0) {
            throw std::runtime_error("no FIFO");
        }
        SpawnSettings settings;
        settings.input = fifo;
        settings.output = output;
        spawnProcess(process,
                     {"/usr/bin/setsid", SANDBOX_SCRIPT, "--tool", DOCROOT_SWITCH_EXE, "--manager",
                      MANAGER_STAND_IN_EXE, "--port", std::to_string(port)},
                     settings);
        // Opens once the sandbox has opened its end.
        input = open(fifo.c_str(), O_WRONLY);
    }
    ~Sandbox() { endInput(); }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    std::string text() const { return readFile(output); }

    // Waits for the menu, or for the script to say why there is none; then
    // what it announced, if it did.
    std::optional<Announced> awaitMenu() const {
        waitUntil(
            [&] {
                const std::string shown = text();
                return shown.find(MENU_PROMPT) != std::string::npos || shown.find("sandbox: ") != std::string::npos;
            },
            READY_LIMIT, POLL);
        const std::string shown = text();
        return shown.find(MENU_PROMPT) == std::string::npos ? std::nullopt : announcedIn(shown);
    }

    void endInput() {
        if (input >= 0) {
            close(input);
            input = -1;
        }
    }

    ChildProcess process;
    fs::path output;
    int input = -1;
};

// The sandbox's command line, as a user types it in another terminal, in
// the working folder `where` (empty: the test's own) with `env` added.
std::string sandboxCommand(const fs::path& root, const std::vector<std::string>& args, const fs::path& out, int& status,
                           const fs::path& where = {}, const std::vector<std::string>& env = {}) {
    writeFile(out, "");
    std::vector<std::string> argv{(root / "docroot-switch").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnSettings settings;
    settings.workDir = where;
    settings.output = out;
    settings.env = env;
    status = runCommand(argv, settings, COMMAND_LIMIT);
    return readFile(out);
}

TEST(SandboxTest, TheFirstSwitchChangesWhatTheAddressServes) {
    ScopedTempDir temp;
    Sandbox sandbox(temp.path, freeLocalPort());
    const auto announced = sandbox.awaitMenu();
    ASSERT_TRUE(announced) << sandbox.text();
    const fs::path root = announced->root;
    const int port = announced->port;
    // The D-Bus daemon, the stand-in and the server at least.
    EXPECT_GE(processesNaming(root).size(), 3u);
    const fs::path out = temp.path / "command.txt";
    const std::string firstPage = readFile(root / "wamp64" / "www" / "index.html");
    const std::string blogPage = readFile(root / "projects" / "blog" / "index.html");
    const std::string shopPage = readFile(root / "projects" / "shop" / "index.html");
    EXPECT_EQ(pageAt(port, firstPage), firstPage);
    // Each project at its own name, as the sandbox says.
    EXPECT_NE(sandbox.text().find("\n  Shop:          http://shop.localhost:" + std::to_string(port) +
                                  "/\n  Blog:          http://blog.localhost:" + std::to_string(port) + "/\n"),
              std::string::npos)
        << sandbox.text();
    EXPECT_EQ(httpGetFor(port, "/", "shop.localhost").body, shopPage);

    int status = -1;
    const std::string switched = sandboxCommand(root, {"switch", "blog"}, out, status);
    EXPECT_EQ(status, 0) << switched;
    EXPECT_EQ(switched,
              "HTTPD Modified! Project switched.\nSwitched: " + (root / "wamp64" / "www").string() +
                  " -> Blog\nThe virtual host for localhost in " +
                  (root / "wamp64" / "bin" / "apache" / "apache2.4" / "conf" / "extra" / "httpd-vhosts.conf").string() +
                  " points there too.\nRestarting WAMP Service, please wait...\nService started successfully!\n");
    const std::string shown = sandboxCommand(root, {"status"}, out, status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("DocumentRoot: Blog (" + (root / "projects" / "blog").string() + ")\n"), std::string::npos)
        << shown;
    // The service's own command line names the file the tool switches.
    EXPECT_TRUE(shown.ends_with("Service wampapache: running\nhttpd.conf of the service wampapache: " +
                                (root / "wamp64" / "bin" / "apache" / "apache2.4" / "conf" / "httpd.conf").string() +
                                "\n"))
        << shown;

    EXPECT_EQ(pageAt(port, blogPage), blogPage);
    EXPECT_EQ(httpGetFor(port, "/", "shop.localhost").body, shopPage);

    sandbox.endInput();
    EXPECT_EQ(waitForExit(sandbox.process, END_LIMIT), 0) << sandbox.text();
    EXPECT_EQ(leftOf(*announced), "") << sandbox.text();
}

// The command line runs in the caller's working folder: a relative path is
// taken from there, and so is a data folder the caller names with --data or
// DOCROOT_SWITCH_DATA, which wins over the sandbox's own.
TEST(SandboxTest, TheCommandLineTakesPathsFromTheCallersFolder) {
    ScopedTempDir temp;
    Sandbox sandbox(temp.path, freeLocalPort());
    const auto announced = sandbox.awaitMenu();
    ASSERT_TRUE(announced) << sandbox.text();
    const fs::path root = announced->root;
    const fs::path caller = temp.path / "caller";
    const fs::path out = temp.path / "command.txt";
    fs::create_directories(caller / "extra");
    fs::create_directories(caller / "mine");
    writeFile(caller / "mine" / "httpd.cfg", readFile(root / "tool" / "data" / "httpd.cfg"));
    writeFile(caller / "mine" / "projects.cfg", "{PROJECT_NAME}Mine\n{PROJECT_SRC}" + caller.string() + "\n");

    int status = -1;
    std::string shown = sandboxCommand(root, {"add", "Extra", "./extra"}, out, status, caller);
    EXPECT_EQ(status, 0) << shown;
    shown = sandboxCommand(root, {"list"}, out, status, caller);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("  Extra\t" + (caller / "extra").string() + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  Shop\t"), std::string::npos) << shown;

    const std::string mine = "  Mine\t" + caller.string() + "\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
    } named[] = {
        {"--data", {"--data", "mine", "list"}, {}},
        {"DOCROOT_SWITCH_DATA", {"list"}, {"DOCROOT_SWITCH_DATA=mine"}},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(c.name);
        shown = sandboxCommand(root, c.args, out, status, caller, c.env);
        EXPECT_EQ(status, 0) << shown;
        EXPECT_EQ(shown, mine);
    }

    sandbox.endInput();
    EXPECT_EQ(waitForExit(sandbox.process, END_LIMIT), 0) << sandbox.text();
    EXPECT_EQ(leftOf(*announced), "") << sandbox.text();
}

// A broken line in the virtual-host file makes Apache's own stop refuse: the
// sandbox's terminal shows what failed and how many of the server's
// processes the stand-in ended, none serves on, and leaving is quick.
TEST(SandboxTest, AFailedStopIsShownAndLeavesNothingBehind) {
    ScopedTempDir temp;
    Sandbox sandbox(temp.path, freeLocalPort());
    const auto announced = sandbox.awaitMenu();
    ASSERT_TRUE(announced) << sandbox.text();
    const fs::path root = announced->root;
    const std::string firstPage = readFile(root / "wamp64" / "www" / "index.html");
    ASSERT_EQ(pageAt(announced->port, firstPage), firstPage);
    const fs::path hosts = root / "wamp64" / "bin" / "apache" / "apache2.4" / "conf" / "extra" / "httpd-vhosts.conf";
    writeFile(hosts, readFile(hosts) + "<VirtualHost\n");

    // The tool's restart refuses, and the server goes on serving; an
    // administrator's restart through the manager fails to stop it.
    int status = -1;
    const std::string shown = sandboxCommand(root, {"restart"}, temp.path / "command.txt", status);
    EXPECT_EQ(status, 3) << shown;
    EXPECT_EQ(pageAt(announced->port, firstPage), firstPage);
    ASSERT_TRUE(askManagerToRestart("unix:path=" + (root / "run" / "bus").string(), "wampapache.service"));
    EXPECT_TRUE(waitUntil([&] { return sandbox.text().find("stop failed") != std::string::npos; },
                          std::chrono::seconds(30), std::chrono::milliseconds(50)));
    EXPECT_TRUE(waitUntil([&] { return !listening(announced->port); }, std::chrono::seconds(10),
                          std::chrono::milliseconds(50)));

    EXPECT_TRUE(std::regex_search(sandbox.text(), std::regex("\nwampapache: stop failed: apache2 -k stop exited 1; "
                                                             "ended [0-9]+ remaining processes\n  ")))
        << sandbox.text();
    EXPECT_FALSE(listening(announced->port));

    const auto leaving = steady_clock::now();
    sandbox.endInput();
    EXPECT_EQ(waitForExit(sandbox.process, END_LIMIT), 0) << sandbox.text();
    EXPECT_LT(steady_clock::now() - leaving, std::chrono::seconds(5)) << sandbox.text();
    EXPECT_EQ(leftOf(*announced), "") << sandbox.text();
}

// Signals as a terminal sends them: Ctrl-C and a hang-up to the process
// group, SIGTERM to the script alone; `again` is sent 100 ms after `first`,
// while the clean-up runs, and a third time 100 ms later.
struct SignalCase {
    const char* name;
    int first;
    bool firstToGroup;
    int again;  // 0: none
    bool againToGroup;
    int status;
};

const SignalCase SIGNAL_CASES[] = {
    {"CtrlC", SIGINT, true, 0, false, 130},
    {"CtrlCTwice", SIGINT, true, SIGINT, true, 130},
    {"Term", SIGTERM, false, 0, false, 143},
    {"TermThenCtrlC", SIGTERM, false, SIGINT, true, 143},
    {"TermTwice", SIGTERM, false, SIGTERM, false, 143},
    {"HangUpTwice", SIGHUP, true, SIGHUP, true, 129},
};

TEST(SandboxSignalTest, EverySignalStopsEverything) {
    for (const SignalCase& signalCase : SIGNAL_CASES) {
        SCOPED_TRACE(signalCase.name);
        ScopedTempDir temp;
        Sandbox sandbox(temp.path, freeLocalPort());
        const auto announced = sandbox.awaitMenu();
        ASSERT_TRUE(announced) << sandbox.text();
        const pid_t pid = sandbox.process.pid;
        kill(signalCase.firstToGroup ? -pid : pid, signalCase.first);
        if (signalCase.again != 0) {
            for (int time = 0; time < 2; ++time) {
                std::this_thread::sleep_for(milliseconds(100));
                kill(signalCase.againToGroup ? -pid : pid, signalCase.again);
            }
        }
        EXPECT_EQ(waitForExit(sandbox.process, END_LIMIT), signalCase.status) << sandbox.text();
        EXPECT_EQ(leftOf(*announced), "") << sandbox.text();
    }
}

// A tmux server of the test's own, on its own socket, ended with the test.
struct Tmux {
    fs::path socket;
    explicit Tmux(const fs::path& dir) : socket(dir / "tmux.socket") {}
    ~Tmux() { run({"kill-server"}); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Runs a tmux command; its output, `status` its exit status.
    std::string run(const std::vector<std::string>& args, int* status = nullptr) const {
        const fs::path out = socket.parent_path() / "tmux-output.txt";
        writeFile(out, "");
        std::vector<std::string> argv{"/usr/bin/tmux", "-S", socket.string(), "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        SpawnSettings settings;
        settings.output = out;
        const int result = runCommand(argv, settings, COMMAND_LIMIT);
        if (status != nullptr) {
            *status = result;
        }
        return readFile(out);
    }
};

// The way a user ends it by closing its window: the sandbox typed into an
// interactive shell in a tmux pane, which is then killed. The shell passes
// the hang-up on to the sandbox, and the system sends it one more when the
// shell has gone.
TEST(SandboxTerminalTest, ClosedTerminalLeavesNothing) {
    if (!fs::exists("/usr/bin/tmux")) {
        GTEST_SKIP() << "tmux is not installed (scripts/install-deps test)";
    }
    ScopedTempDir temp;
    Tmux tmux(temp.path);
    int status = -1;
    // A window that keeps the session while the sandbox's panes come and go.
    tmux.run({"new-session", "-d", "-s", "sandbox", "-x", "160", "-y", "50", "sleep 3600"}, &status);
    ASSERT_EQ(status, 0);
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        std::string pane =
            tmux.run({"new-window", "-d", "-t", "sandbox", "-P", "-F", "#{pane_id}", "bash --norc --noprofile -i"});
        pane.erase(pane.find_last_not_of('\n') + 1);
        ASSERT_EQ(pane.rfind('%', 0), 0u) << pane;
        tmux.run({"send-keys", "-t", pane, "-l",
                  std::string(SANDBOX_SCRIPT) + " --tool " + DOCROOT_SWITCH_EXE + " --manager " + MANAGER_STAND_IN_EXE +
                      " --port " + std::to_string(freeLocalPort())});
        tmux.run({"send-keys", "-t", pane, "Enter"});
        std::string screen;
        waitUntil(
            [&] {
                screen = tmux.run({"capture-pane", "-p", "-J", "-t", pane});
                return screen.find(MENU_PROMPT) != std::string::npos;
            },
            READY_LIMIT, milliseconds(200));
        const auto announced = announcedIn(screen);
        ASSERT_TRUE(announced) << screen;
        EXPECT_GE(processesNaming(announced->root).size(), 3u);

        tmux.run({"kill-pane", "-t", pane}, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(leftOf(*announced), "");
    }
}

TEST(SandboxPortTest, TwoStartedAtOnceOnOnePortServeOnTwo) {
    ScopedTempDir first;
    ScopedTempDir second;
    const int port = freeLocalPort();
    Sandbox one(first.path, port);
    Sandbox other(second.path, port);
    const auto oneAnnounced = one.awaitMenu();
    const auto otherAnnounced = other.awaitMenu();
    ASSERT_TRUE(oneAnnounced) << one.text();
    ASSERT_TRUE(otherAnnounced) << other.text();

    EXPECT_NE(oneAnnounced->port, otherAnnounced->port);
    // Each address serves its own sandbox's page, which names its folder.
    for (const auto* announced : {&*oneAnnounced, &*otherAnnounced}) {
        const std::string page = readFile(announced->root / "wamp64" / "www" / "index.html");
        EXPECT_NE(page.find(announced->root.string()), std::string::npos);
        EXPECT_EQ(pageAt(announced->port, page), page);
    }
    // The one that moved says so.
    const Sandbox& moved = oneAnnounced->port == port ? other : one;
    const int movedTo = oneAnnounced->port == port ? otherAnnounced->port : oneAnnounced->port;
    EXPECT_EQ(std::min(oneAnnounced->port, otherAnnounced->port), port);
    EXPECT_NE(moved.text().find("Port " + std::to_string(port) +
                                " is taken by another program, so the sandbox's server listens on port " +
                                std::to_string(movedTo) + ".\n"),
              std::string::npos)
        << moved.text();

    one.endInput();
    other.endInput();
    EXPECT_EQ(waitForExit(one.process, END_LIMIT), 0) << one.text();
    EXPECT_EQ(waitForExit(other.process, END_LIMIT), 0) << other.text();
    EXPECT_EQ(leftOf(*oneAnnounced), "");
    EXPECT_EQ(leftOf(*otherAnnounced), "");
}

// Another program has the port asked for: one that answers there is seen
// before the server starts; one that only holds it makes the server fail
// to listen. Either way the sandbox moves to the next port and says so.
TEST(SandboxPortTest, TakenPortMovesTheServerAndSaysSo) {
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "listening" : "bound only");
        ScopedTempDir temp;
        const PortHolder holder(0, listens);
        ASSERT_NE(holder.port, 0);
        Sandbox sandbox(temp.path, holder.port);
        const auto announced = sandbox.awaitMenu();
        ASSERT_TRUE(announced) << sandbox.text();
        EXPECT_GT(announced->port, holder.port);
        EXPECT_NE(sandbox.text().find("Port " + std::to_string(holder.port) +
                                      " is taken by another program, so the sandbox's server listens on port " +
                                      std::to_string(announced->port) + ".\n"),
                  std::string::npos)
            << sandbox.text();
        const std::string page = readFile(announced->root / "wamp64" / "www" / "index.html");
        EXPECT_EQ(pageAt(announced->port, page), page);

        sandbox.endInput();
        EXPECT_EQ(waitForExit(sandbox.process, END_LIMIT), 0) << sandbox.text();
        EXPECT_EQ(leftOf(*announced), "");
    }
}

// The last port held by another program leaves the server nowhere to go:
// the sandbox says that it did not start, and why, instead of being ready.
TEST(SandboxPortTest, ServerThatCannotListenIsReportedNotReady) {
    ScopedTempDir temp;
    const PortHolder holder(65535, false);
    if (holder.port == 0) {
        GTEST_SKIP() << "port 65535 is in use on this machine";
    }
    Sandbox sandbox(temp.path, holder.port);
    EXPECT_EQ(waitForExit(sandbox.process, END_LIMIT), 1) << sandbox.text();
    const std::string shown = sandbox.text();
    EXPECT_EQ(shown.find(READY_LINE), std::string::npos) << shown;
    EXPECT_NE(shown.find("sandbox: the web server did not start: another program has port 65535.\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Address already in use"), std::string::npos) << shown;
    const fs::path root = sandboxFolderIn(shown);
    ASSERT_FALSE(root.empty()) << shown;
    EXPECT_EQ(leftOf({0, root}), "");
}

// scripts/run answers arguments it cannot use with its own usage, before it
// installs or builds anything.
TEST(SandboxRunScriptTest, UnusableArgumentsShowItsUsage) {
    const fs::path run = fs::path(SANDBOX_SCRIPT).parent_path().parent_path() / "scripts" / "run";
    const std::vector<std::vector<std::string>> cases{
        {"--port", "abc"},      {"--port"},      {"--port", "0"}, {"--port", "65536"},
        {"--port", "80", "81"}, {"--dist", "x"}, {"--help-me"}};
    ScopedTempDir temp;
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        std::vector<std::string> argv{run.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        SpawnSettings settings;
        settings.output = temp.path / "run.txt";
        writeFile(settings.output, "");
        EXPECT_EQ(runCommand(argv, settings, COMMAND_LIMIT), 2);
        EXPECT_EQ(readFile(settings.output), "usage: scripts/run [--port N | --dist]   (N: a TCP port, 1 to 65535)\n");
    }
}

}  // namespace
}  // namespace docroot::testing
