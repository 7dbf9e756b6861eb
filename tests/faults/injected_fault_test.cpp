// Faults injected into the built program from outside: system calls that
// fail (strace), a disk that fills in the middle of a write (a file size
// limit), a user who may not write the data folder, a name taken by a
// directory, a configuration on another file system. Whatever fails, every
// file is left as it was, the right message ends the run and no temporary
// file stays behind. The cases the transcript tests already cover are not
// repeated here.
#include <unistd.h>

#include <set>

#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

enum class Writer { Location, Delete, Add, Switch };

const std::string RENAMES = "rename,renameat,renameat2";

// strace matches -P against the paths as the program passes them, so a
// rename of the relative data/ paths is caught by leaving `path` empty.
std::string inject(const std::string& calls, const std::string& error, const fs::path& path = {}) {
    const std::string wrapper =
        "strace -f -qq -o /dev/null -e trace=" + calls + " -e inject=" + calls + ":error=" + error;
    return path.empty() ? wrapper : wrapper + " -P " + path.string();
}

// The kernel takes the first `bytes` of a file and refuses the rest: a write
// that crosses the limit comes back short, the next one fails (EFBIG, as
// SIGXFSZ is ignored). Standard output goes through a pipe to stay unlimited.
std::string cutShortAfter(std::uintmax_t bytes) {
    return "bash -c 'trap \"\" XFSZ; set -o pipefail; prlimit --fsize=" + std::to_string(bytes) + " -- \"$0\" | cat'";
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

const std::string THREE = fileLines(
    {"{PROJECT_NAME}A", "{PROJECT_SRC}a", "{PROJECT_NAME}B", "{PROJECT_SRC}b", "{PROJECT_NAME}C", "{PROJECT_SRC}c"});

class InjectedFaultTest : public TranscriptTest {
protected:
    // Runs a command as the unprivileged user.
    static inline const std::string NOBODY = "setpriv --reuid=65534 --regid=65534 --clear-groups";

    // Root may write anywhere, so the unprivileged user runs a copy of the
    // program that it can reach.
    fs::path programForNobody() const {
        const fs::path program = temp.path / "docroot-switch";
        fs::copy_file(DOCROOT_SWITCH_EXE, program);
        fs::permissions(temp.path, fs::perms::all);
        return program;
    }

    struct Case {
        const char* what;
        Writer writer;
        std::string wrapper;
        std::string reason;              // the line after the message; none for a file that does not exist
        fs::path takenByDirectory = {};  // made a directory first; must still be one afterwards
        fs::path program = DOCROOT_SWITCH_EXE;
    };

    void SetUp() override {
        TranscriptTest::SetUp();
        fs::create_directories(temp.path / "other");
        other = (temp.path / "other" / "httpd.conf").string();
        writeFile(other, CONF_TEXT);
    }

    std::string input(Writer writer) const {
        switch (writer) {
            case Writer::Location:
                return "4\n" + other + "\n5\n";
            case Writer::Delete:
                return "3\n2\n5\n";
            case Writer::Add:
                return "2\nD\nd\n5\n";
            case Writer::Switch:
                return "1\n2\n";
        }
        return {};
    }

    static std::string expectedOutput(Writer writer) {
        switch (writer) {
            case Writer::Location:
                return BANNER_TEXT + MENU_TEXT + LOCATION_PROMPT + fatal(ERROR_6);
            case Writer::Delete:
                return BANNER_TEXT + MENU_TEXT + chooserList("delete", {"A", "B", "C"}) + fatal(ERROR_3);
            case Writer::Add:
                return BANNER_TEXT + MENU_TEXT + NAME_PROMPT + DIR_PROMPT + fatal(ERROR_2);
            case Writer::Switch:
                return BANNER_TEXT + MENU_TEXT + chooserList("switch to", {"A", "B", "C"}) + fatal(ERROR_8);
        }
        return {};
    }

    // Runs every case from the same files, `httpdConf` being the stored
    // location, and checks that each left the folders in `watched` exactly
    // as they were.
    void runCases(const std::vector<Case>& cases, const std::string& httpdConf, const std::vector<fs::path>& watched) {
        for (const auto& c : cases) {
            writeFile(dataFile("httpd.cfg"), fileLines({httpdConf}));
            writeFile(dataFile("projects.cfg"), THREE);
            writeFile(httpdConf, CONF_TEXT);
            std::vector<std::pair<fs::path, std::string>> before;
            for (const auto& dir : watched) {
                for (const auto& entry : fs::directory_iterator(dir)) {
                    before.emplace_back(entry.path(), readFile(entry.path()));
                }
            }
            if (!c.takenByDirectory.empty()) {
                fs::create_directory(c.takenByDirectory);
            }

            const auto result = runProgram(work, input(c.writer), {}, c.wrapper, c.program);

            EXPECT_EQ(result.output, expectedOutput(c.writer) + c.reason) << c.what;
            EXPECT_EQ(result.status, 1) << c.what;
            for (const auto& [path, content] : before) {
                EXPECT_EQ(readFile(path), content) << c.what << ": " << path;
            }
            if (!c.takenByDirectory.empty()) {
                EXPECT_TRUE(fs::is_directory(c.takenByDirectory)) << c.what;
                fs::remove(c.takenByDirectory);
            }
            for (const auto& dir : watched) {
                std::set<std::string> names;
                for (const auto& [path, content] : before) {
                    if (path.parent_path() == dir) {
                        names.insert(path.filename().string());
                    }
                }
                EXPECT_EQ(namesIn(dir), names) << c.what << ": something left in " << dir;
            }
        }
    }

    std::string other;
};

TEST_F(InjectedFaultTest, AFailedReplaceLeavesEveryFileAsItWas) {
    const fs::path locationTemp = dataFile("httpd-out.cfg");
    const fs::path projectTemp = dataFile("temp.cfg");
    // As the program names them.
    const std::string location = dataName("httpd.cfg");
    const std::string locationTempName = dataName("httpd-out.cfg");
    const std::string projects = dataName("projects.cfg");
    const std::string projectTempName = dataName("temp.cfg");
    const std::vector<Case> cases = {
        {"location: disk full", Writer::Location, inject("write", "ENOSPC", locationTemp),
         reasonLine(locationTempName, ENOSPC)},
        {"location: disk fills mid-write", Writer::Location, cutShortAfter(8), reasonLine(locationTempName, EFBIG)},
        {"location: flush fails", Writer::Location, inject("fsync", "EIO", locationTemp),
         reasonLine(locationTempName, EIO)},
        {"location: rename fails", Writer::Location, inject(RENAMES, "EACCES"), reasonLine(location, EACCES)},
        {"delete: disk full", Writer::Delete, inject("write", "ENOSPC", projectTemp),
         reasonLine(projectTempName, ENOSPC)},
        {"delete: disk fills mid-write", Writer::Delete, cutShortAfter(8), reasonLine(projectTempName, EFBIG)},
        {"delete: flush fails", Writer::Delete, inject("fsync", "EIO", projectTemp), reasonLine(projectTempName, EIO)},
        {"delete: rename fails", Writer::Delete, inject(RENAMES, "EACCES"), reasonLine(projects, EACCES)},
        {"add: disk fills mid-write", Writer::Add, cutShortAfter(THREE.size() + 8), reasonLine(projectTempName, EFBIG)},
        {"add: flush fails", Writer::Add, inject("fsync", "EIO", projectTemp), reasonLine(projectTempName, EIO)},
        {"add: rename fails", Writer::Add, inject(RENAMES, "EACCES"), reasonLine(projects, EACCES)},
        {"add: temporary name taken by a directory", Writer::Add, "", reasonLine(projectTempName, EISDIR), projectTemp},
        {"switch: disk fills mid-write", Writer::Switch, cutShortAfter(8), reasonLine(dataName("httpd-temp.cfg"), EFBIG)},
    };
    runCases(cases, conf, {work / "data", fs::path(conf).parent_path(), fs::path(other).parent_path()});
}

// The data folder is read-only to the unprivileged user.
TEST_F(InjectedFaultTest, AReadOnlyDataFolderIsFatalForEveryTemporaryFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    const fs::path program = programForNobody();
    fs::permissions(work / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    runCases({{"location as nobody", Writer::Location, NOBODY, reasonLine(dataName("httpd-out.cfg"), EACCES), {}, program},
              {"switch as nobody", Writer::Switch, NOBODY, reasonLine(dataName("httpd-temp.cfg"), EACCES), {}, program}},
             conf, {work / "data", fs::path(conf).parent_path()});
}

// A configuration that the user may read but not replace: its folder is
// not theirs to write.
TEST_F(InjectedFaultTest, AConfigurationTheUserMayNotReplaceIsFatal) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    const fs::path program = programForNobody();
    fs::permissions(work / "data", fs::perms::all);
    fs::permissions(conf, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    runCases({{"switch as nobody", Writer::Switch, NOBODY, reasonLine(conf, EACCES) + NOTHING_CHANGED, {}, program}},
             conf,
             {work / "data", fs::path(conf).parent_path()});
}

// The folder is flushed after the move, before success is reported; where
// that fails, the new file may not survive a power cut, and the switch is
// not reported as done.
TEST_F(InjectedFaultTest, AFolderThatCannotBeFlushedAfterTheMoveIsReported) {
    writeFile(dataFile("projects.cfg"), THREE);
    const auto result =
        runProgram(work, input(Writer::Switch), {}, inject("fsync", "EIO", fs::path(conf).parent_path()));
    EXPECT_EQ(result.output, expectedOutput(Writer::Switch) + reasonLine(conf, EIO));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

// The configuration on tmpfs: rename cannot cross to it, so the new content
// is copied beside it first. Each step of that copy may fail too.
TEST_F(InjectedFaultTest, AFailedCopyToAnotherFileSystemLeavesEveryFileAsItWas) {
    const OtherFileSystemDir other(work);
    if (!other.available) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    const fs::path& dir = other.path;
    const std::string shmConf = (dir / "httpd.conf").string();
    const fs::path beside = shmConf + ".docroot-switch.tmp";
    const std::vector<Case> cases = {
        {"other file system: disk full", Writer::Switch, inject("write", "ENOSPC", beside),
         reasonLine(beside.string(), ENOSPC) + NOTHING_CHANGED},
        {"other file system: flush fails", Writer::Switch, inject("fsync", "EIO", beside),
         reasonLine(beside.string(), EIO) + NOTHING_CHANGED},
        {"other file system: rename fails", Writer::Switch, inject(RENAMES, "EACCES", beside),
         reasonLine(shmConf, EACCES) + NOTHING_CHANGED},
        {"other file system: name taken by a directory", Writer::Switch, "",
         reasonLine(beside.string(), EISDIR) + NOTHING_CHANGED, beside},
    };
    runCases(cases, shmConf, {work / "data", dir});
}

}  // namespace
}  // namespace docroot::testing
