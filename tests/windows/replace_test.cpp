// The Windows way of putting a rewritten file in place: ReplaceFile on one
// volume, a copy beside the target across volumes, and targets the tool
// still has open for reading.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/test_support.h"
#include "files/atomic_file.h"
#include "text/line_reader.h"
#include "windows/wine_paths.h"

namespace docroot::testing {
namespace {

// Writes `content` through an atomic file that replaces `target`.
bool replaceWith(const fs::path& target, const fs::path& temp, std::string_view content) {
    AtomicFile out(target.string(), temp.string());
    if (!out.create()) {
        return false;
    }
    out.write(content);
    return out.commit();
}

TEST(WindowsReplace, ReplacesAFileThatIsStillOpenForReading) {
    ScopedTempDir dir;
    const auto target = dir.path / "httpd.conf";
    const auto temp = dir.path / "httpd-temp.cfg";
    writeFile(target, "old\r\n");
    OpenedReader opened = openLineReader(target.string());
    ASSERT_TRUE(opened.opened);

    EXPECT_TRUE(replaceWith(target, temp, "new\r\n"));
    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_FALSE(fs::exists(temp));
    std::string line;
    EXPECT_TRUE(readLine(opened.reader, line));
    EXPECT_EQ(line, "old");
}

// Wine gives its prefix (C:) and the Unix root (Z:) volumes of their own.
TEST(WindowsReplace, CopiesAcrossVolumesAndLeavesNothingBehind) {
    ScopedTempDir onC;
    const fs::path onZ = fs::path(windowsPath(DOCROOT_TEST_BINARY_DIR)) / "replace-across-volumes";
    fs::remove_all(onZ);
    fs::create_directories(onZ);
    const auto temp = onC.path / "httpd-temp.cfg";
    for (const bool targetExists : {true, false}) {
        const auto target = onZ / "httpd.conf";
        fs::remove(target);
        if (targetExists) {
            writeFile(target, "old\r\n");
        }
        EXPECT_TRUE(replaceWith(target, temp, "new\r\n")) << targetExists;
        EXPECT_EQ(readFile(target), "new\r\n") << targetExists;
        EXPECT_FALSE(fs::exists(temp)) << targetExists;
        EXPECT_EQ(std::distance(fs::directory_iterator(onZ), fs::directory_iterator()), 1) << targetExists;
    }
    fs::remove_all(onZ);
}

// Another program holds the target open without sharing deletion, as an
// editor may: the replacement is refused, nothing changes, and the
// temporary file goes with the refused commit.
TEST(WindowsReplace, AFileLockedByAnotherProgramStaysAsItWas) {
    ScopedTempDir dir;
    const auto target = dir.path / "httpd.conf";
    const auto temp = dir.path / "httpd-temp.cfg";
    writeFile(target, "old\r\n");
    const HANDLE locked = ::CreateFileA(target.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(replaceWith(target, temp, "new\r\n"));
    ::CloseHandle(locked);
    EXPECT_EQ(readFile(target), "old\r\n");
    EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
}  // namespace docroot::testing
