// Ctrl-C, SIGTERM and a hang-up sent to the built program while it writes
// the project file or the location file: the change is finished first, no
// temporary file is left, and the program ends with 128 + the signal after
// saying so. At a prompt, Ctrl-C still ends it at once.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faults/fault_support.h"

namespace docroot::testing {
namespace {

constexpr auto POLL = std::chrono::microseconds(200);
constexpr auto LIMIT = std::chrono::seconds(60);
const std::string INTERRUPTED = "\nInterrupted: the tool ends now that the change under way is complete.\n";

std::string entries(int count) {
    std::string text;
    for (int entry = 1; entry <= count; ++entry) {
        text += fileLines({"{PROJECT_NAME}Project " + std::to_string(entry),
                           "{PROJECT_SRC}c:/www/" + std::string(8000, 'd') + "/project-" + std::to_string(entry)});
    }
    return text;
}

class HeldInterruptTest : public TranscriptTest {};

TEST_F(HeldInterruptTest, AWriterInterruptedMidWriteFinishesThenEnds) {
    const std::string projects = entries(1000);
    const std::string added = projects + fileLines({"", "{PROJECT_NAME}Added", "{PROJECT_SRC}c:/www/added"});
    fs::create_directories(temp.path / "other");
    const std::string other = (temp.path / "other" / "httpd.conf").string();
    writeFile(other, CONF_TEXT);
    const struct {
        const char* name;
        int signal;
        std::string input;
        fs::path target;
        fs::path temporary;
        std::string before;
        std::string after;
        std::string said;  // what the change says before the interrupt is told
    } cases[] = {
        {"add, Ctrl-C", SIGINT, "2\nAdded\nc:/www/added\n5\n", dataFile("projects.cfg"), dataFile("temp.cfg"), projects,
         added, "\nProject Added!\n"},
        {"delete, SIGTERM", SIGTERM, "3\n1001\n5\n", dataFile("projects.cfg"), dataFile("temp.cfg"), added, projects,
         "Project deleted!\n"},
        {"location, hang-up", SIGHUP, "4\n" + other + "\n5\n", dataFile("httpd.cfg"), dataFile("httpd-out.cfg"),
         fileLines({conf}), fileLines({other}), "\nHTTPD File Location Changed!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.target, c.before);
        writeFile(temp.path / "input.txt", c.input);
        Child child(work, temp.path / "input.txt", temp.path / "output.txt");
        // The location file is small: its temporary file may come and go
        // between two looks, so the signal may find the change done.
        waitUntil([&] { return fs::exists(c.temporary) || child.ended(); }, LIMIT, POLL);
        ::kill(child.pid, c.signal);
        const int status = child.wait();

        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_TRUE(readFile(c.target) == c.after);
        EXPECT_FALSE(fs::exists(c.temporary));
        EXPECT_TRUE(readFile(temp.path / "output.txt").ends_with(c.said + INTERRUPTED))
            << readFile(temp.path / "output.txt");
    }
}

TEST_F(HeldInterruptTest, CtrlCAtAPromptEndsTheProgramAtOnce) {
    // Input that never comes: the program waits at the menu.
    const fs::path fifo = temp.path / "input.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int keepOpen = ::open(fifo.c_str(), O_RDWR);
    Child child(work, fifo, temp.path / "output.txt");
    ASSERT_TRUE(waitUntil([&] { return readFile(temp.path / "output.txt").ends_with("Choice: "); }, LIMIT, POLL));
    ::kill(child.pid, SIGINT);
    const int status = child.wait();
    ::close(keepOpen);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(readFile(temp.path / "output.txt").ends_with("Choice: "));
}

}  // namespace
}  // namespace docroot::testing
