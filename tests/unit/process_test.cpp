// Running a program: one that is not there is told apart from one that is
// there and cannot be started, with the system's reason.
#include "os/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/test_support.h"

namespace docroot {
namespace {

using std::chrono::milliseconds;
using testing::ScopedTempDir;
using testing::writeFile;

constexpr milliseconds LIMIT{10000};
constexpr std::size_t OUTPUT = 4096;

TEST(RunCapturing, RunsAProgramAndKeepsItsOutputAndStatus) {
    const os::ProgramRun run = os::runCapturing("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, LIMIT, OUTPUT);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.output, "out\nerr\n");
    EXPECT_EQ(run.error, 0);
}

TEST(RunCapturing, TellsAMissingProgramFromOneThatCannotBeStarted) {
    ScopedTempDir temp;
    const auto file = [&temp](const char* name, const std::string& content, mode_t mode) {
        const auto path = temp.path / name;
        writeFile(path, content);
        ::chmod(path.c_str(), mode);
        return path.string();
    };
    const struct {
        std::string program;
        bool missing;
        int error;
    } cases[] = {
        {(temp.path / "bin" / "httpd").string(), true, ENOENT},
        {file("file", "", 0644) + "/httpd", true, ENOTDIR},
        // A damaged download: no program format the system knows.
        {file("damaged", std::string(64, '\x7f'), 0755), false, ENOEXEC},
        {file("not-executable", "#!/bin/sh\n", 0644), false, EACCES},
        // The system says "not found" for the interpreter, not the file.
        {file("no-interpreter", "#!/nonexistent/sh\n", 0755), false, ENOENT},
        {temp.path.string(), false, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const os::ProgramRun run = os::runCapturing(c.program, {"-t"}, LIMIT, OUTPUT);
        EXPECT_FALSE(run.started);
        EXPECT_EQ(run.missing, c.missing);
        EXPECT_EQ(run.error, c.error) << os::describeError(run.error);
    }
}

}  // namespace
}  // namespace docroot
