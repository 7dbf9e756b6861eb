// Running a program under Windows: one that is not there is told apart from
// one that is there and cannot be started, with the system's reason.
#include <gtest/gtest.h>
#include <windows.h>

#include "os/process.h"
#include "support/test_support.h"
#include "windows/wine_paths.h"

namespace docroot::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds LIMIT{30000};
constexpr std::size_t OUTPUT = 4096;

TEST(ProgramStart, AProgramThatIsNotThereIsMissing) {
    ScopedTempDir temp;
    for (const fs::path& program : {temp.path / "bin" / "httpd.exe", temp.path / "httpd.exe"}) {
        SCOPED_TRACE(program.string());
        const os::ProgramRun run = os::runCapturing(program.string(), {"-t"}, LIMIT, OUTPUT);
        EXPECT_FALSE(run.started);
        EXPECT_TRUE(run.missing);
        EXPECT_TRUE(os::isNotFound(run.error)) << run.error;
    }
}

// A damaged download, or a file an antivirus left in place of the program.
TEST(ProgramStart, AFileThatIsNoProgramCannotBeStarted) {
    ScopedTempDir temp;
    const fs::path program = temp.path / "httpd.exe";
    writeFile(program, "MZ this is not a program\r\n");
    const os::ProgramRun run = os::runCapturing(program.string(), {"-t"}, LIMIT, OUTPUT);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.missing);
    EXPECT_EQ(run.error, ERROR_BAD_EXE_FORMAT) << os::describeError(run.error);
    EXPECT_EQ(os::FileError(program.string(), run.error).reason,
              "It is not a program that this Windows can run (damaged, or made for another system)");
}

// Wine does not start a program whose path has 260 characters or more, and
// says "not found": the program is there, so it is not missing.
TEST(ProgramStart, AProgramAtALongPathIsNotMissing) {
    ScopedTempDir temp;
    const fs::path bin = temp.path / std::string(120, 'a') / std::string(120, 'b') / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "httpd.exe";
    fs::copy_file(windowsPath(FAKE_HTTPD_EXE), program);
    writeFile(bin / "answer.txt", "0\nSyntax OK\n");
    ASSERT_GE(program.wstring().size(), 260u);
    const os::ProgramRun run = os::runCapturing(program.string(), {"-t"}, LIMIT, OUTPUT);
    EXPECT_FALSE(run.missing);
    if (run.started) {
        EXPECT_EQ(run.output, "Syntax OK\n");
    } else {
        EXPECT_NE(run.error, 0);
        std::cout << "not started: error " << run.error << " (" << os::describeError(run.error) << ")\n";
    }
}

}  // namespace
}  // namespace docroot::testing
