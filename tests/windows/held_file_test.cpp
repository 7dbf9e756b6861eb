// Files held open by another program, as an editor or a backup tool may hold
// them: every open, replace and removal the tool makes reports the system's
// code for it, never one that passes for a missing file, and the tool's
// message is followed by the line that says why. The test process is the
// holder.
#include <windows.h>

#include <optional>

#include "app/report.h"
#include "files/atomic_file.h"
#include "os/lock.h"
#include "text/line_reader.h"
#include "transcript/transcript.h"

namespace docroot::testing {
namespace {

const std::string SWITCH_LIST = chooserList("switch to", {"Shop"});

// What the tool says after a message about a file held by another program.
std::string heldLine(const std::string& path, os::ErrorCode code) {
    return "  " + path + ": " + os::FileError(path, code).reason + "\n";
}

// A file open here, with `sharing`, for as long as the object lives.
class Held {
public:
    Held(const std::string& path, DWORD sharing)
        : handle_(::CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
    }
    ~Held() { ::CloseHandle(handle_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    HANDLE handle_;
};

constexpr DWORD NO_SHARING = 0;
constexpr DWORD NO_DELETE_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Each way the tool meets a held file: the code it reports, which is the
// same under Wine for an open and for a replace.
TEST(HeldFile, EveryOpenReplaceAndRemovalReportsTheHolder) {
    ScopedTempDir dir;
    const std::string target = (dir.path / "httpd.conf").string();
    const std::string temporary = (dir.path / "httpd-temp.cfg").string();
    writeFile(target, "old\n");
    const auto expectHeld = [](os::ErrorCode code, const char* what) {
        EXPECT_EQ(code, ERROR_SHARING_VIOLATION) << what;
        EXPECT_TRUE(os::isHeldByAnotherProgram(code)) << what;
        EXPECT_FALSE(os::isNotFound(code)) << what;
    };
    {
        const Held held(target, NO_SHARING);
        const OpenedReader opened = openLineReader(target);
        EXPECT_FALSE(opened.opened);
        EXPECT_EQ(opened.error.path, target);
        expectHeld(opened.error.code, "reading");
        EXPECT_TRUE(os::isRegularFile(target));  // its attributes are still there to see

        AtomicFile out(target, temporary);
        ASSERT_TRUE(out.create());
        out.write("new\n");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error().path, target);
        expectHeld(out.error().code, "replacing, held without any sharing");
    }
    {
        // Readable then, but not replaceable.
        const Held held(target, NO_DELETE_SHARING);
        AtomicFile out(target, temporary);
        ASSERT_TRUE(out.create());
        out.write("new\n");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error().path, target);
        expectHeld(out.error().code, "replacing, held without delete sharing");
    }
    EXPECT_EQ(readFile(target), "old\n");
    EXPECT_FALSE(fs::exists(temporary));
    {
        // A temporary file's name held: it can neither be begun nor removed.
        writeFile(temporary, "");
        const Held held(temporary, NO_SHARING);
        AtomicFile out(target, temporary);
        EXPECT_FALSE(out.create());
        EXPECT_EQ(out.error().path, temporary);
        expectHeld(out.error().code, "beginning the temporary file");
        expectHeld(os::removeFile(temporary).error, "removing");
    }
    // The lock file held without sharing: no lock can be taken on the folder.
    writeFile(dir.path / "docroot-switch.lock", "");
    const Held held((dir.path / "docroot-switch.lock").string(), NO_SHARING);
    os::FolderLock lock(dir.path.string(), (dir.path / "docroot-switch.lock").string());
    EXPECT_EQ(lock.tryLock(), os::LockResult::Unavailable);
}

class HeldFileTest : public TranscriptTest {
protected:
    void SetUp() override {
        TranscriptTest::SetUp();
        writeFile(dataFile("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop"}));
    }

    // Runs the program while the configuration is open here with `sharing`.
    RunResult runWhileHeld(DWORD sharing, std::string_view input) const {
        const Held held(conf, sharing);
        return run(input);
    }
};

// Readable, but it cannot be replaced while held.
TEST_F(HeldFileTest, HeldWithoutDeleteSharingTheSwitchSaysWhy) {
    const auto result = runWhileHeld(NO_DELETE_SHARING, "1\n1\n");
    EXPECT_EQ(result.output,
              BANNER_TEXT + MENU_TEXT + SWITCH_LIST + fatal(ERROR_8) + heldLine(conf, ERROR_SHARING_VIOLATION) +
                  NOTHING_CHANGED);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_FALSE(fs::exists(dataFile("httpd-temp.cfg")));
}

const std::string HELD_TEXT =
    "\nYour HTTPD File cannot be read while another program holds it. Please close it there, then try again.\n";

// Not even readable: not "missing", not "not valid", but held. The menus
// ask for no other location (this one will do once let go of) and switch
// nothing; option 4 keeps asking.
TEST_F(HeldFileTest, HeldWithoutAnySharingTheMenusSayItIsHeldAndChangeNothing) {
    const std::string location = data("httpd.cfg");
    const auto result = runWhileHeld(NO_SHARING, "1\n1\n4\n\n" + conf + "\n");
    const std::string held = HELD_TEXT + heldLine(conf, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(result.output, BANNER_TEXT + held + MENU_TEXT + SWITCH_LIST + held + MENU_TEXT + LOCATION_PROMPT +
                                 NOT_VALID_TEXT + LOCATION_PROMPT + held + LOCATION_PROMPT);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(conf), CONF_TEXT);
    EXPECT_EQ(data("httpd.cfg"), location);
}

const std::string PROJECTS_HELD_TEXT =
    "\nThe project list cannot be read or saved while another program holds its file. Please close it there, then "
    "try again.\n";
const std::string LOCATION_FILE_HELD_TEXT =
    "\nThe stored HTTPD File location cannot be read or saved while another program holds its file. Please close it "
    "there, then try again.\n";
const std::string TRY_AGAIN_TEXT = "\nPress Enter to try again, or 0 to go back to the menu: ";

// The message about a held data file (`path`), the menus' way, then the reason line.
std::string dataFileHeld(const std::string& text, const std::string& path) {
    return text + heldLine(path, ERROR_SHARING_VIOLATION);
}

// Each command that meets a held file (httpd.conf, the project file, the
// location file) tells it with the system's reason and changes nothing.
TEST_F(HeldFileTest, EveryCommandTellsAHeldFileAsSuchAndChangesNothing) {
    const std::string blog = (temp.path / "blog").string();
    fs::create_directories(blog);
    const std::string projects = dataFile("projects.cfg").string();
    const std::string location = dataFile("httpd.cfg").string();
    const auto held = [](const std::string& path) {
        return std::string(withoutBlankLines(HELD_TEXT)) + "\n" + heldLine(path, ERROR_SHARING_VIOLATION);
    };
    const auto dataHeld = [this](const std::string& text, const char* file) {
        return std::string(withoutBlankLines(text)) + "\n" + heldLine(dataName(file), ERROR_SHARING_VIOLATION);
    };
    const struct {
        const char* what;
        std::string file;
        DWORD sharing;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {"status", conf, NO_SHARING, {"status"}, "httpd.conf: " + conf + "\nService wampapache: unknown\n", held(conf)},
        {"switch", conf, NO_SHARING, {"switch", "Shop"}, "", held(conf)},
        {"current", conf, NO_SHARING, {"current"}, "", held(conf)},
        {"location", conf, NO_SHARING, {"location"}, conf + "\n", held(conf)},
        {"location PATH", conf, NO_SHARING, {"location", conf}, "", held(conf)},
        {"add, the project file unreadable",
         projects,
         NO_SHARING,
         {"add", "Blog", blog},
         "",
         dataHeld(PROJECTS_HELD_TEXT, "projects.cfg")},
        {"add, the project file not replaceable",
         projects,
         NO_DELETE_SHARING,
         {"add", "Blog", blog},
         "",
         dataHeld(PROJECTS_HELD_TEXT, "projects.cfg")},
        {"delete, the project file unreadable",
         projects,
         NO_SHARING,
         {"delete", "Shop"},
         "",
         dataHeld(PROJECTS_HELD_TEXT, "projects.cfg")},
        {"delete, the project file not replaceable",
         projects,
         NO_DELETE_SHARING,
         {"delete", "Shop"},
         "",
         dataHeld(PROJECTS_HELD_TEXT, "projects.cfg")},
        {"list, the location file unreadable",
         location,
         NO_SHARING,
         {"list"},
         "",
         dataHeld(LOCATION_FILE_HELD_TEXT, "httpd.cfg")},
        {"location PATH, the location file unreadable",
         location,
         NO_SHARING,
         {"location", conf},
         "",
         dataHeld(LOCATION_FILE_HELD_TEXT, "httpd.cfg")},
        {"location PATH, the location file not replaceable",
         location,
         NO_DELETE_SHARING,
         {"location", conf},
         "",
         dataHeld(LOCATION_FILE_HELD_TEXT, "httpd.cfg")},
    };
    const auto files = [&] { return readFile(conf) + "|" + data("httpd.cfg") + "|" + data("projects.cfg"); };
    const std::string before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommandResult result;
        {
            const Held holder(c.file, c.sharing);
            result = runWithArguments(work, c.args);
        }
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(files(), before);
        for (const char* temporary : {"temp.cfg", "httpd-out.cfg", "httpd-temp.cfg"}) {
            EXPECT_FALSE(fs::exists(dataFile(temporary))) << temporary;
        }
    }
}

// The built program in `work`, its input typed a line at a time, each once
// the program asks for it, so that the test can hold a file or let go of it
// in between. (Wine's cmd.exe runs the two sides of a pipe in turn: the
// input comes through a pipe of the test's own.)
class Session {
public:
    explicit Session(const fs::path& work) : output_(outputFileOf(work)) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE input = nullptr;
        EXPECT_TRUE(::CreatePipe(&input, &typing_, &inherited, 0));
        ::SetHandleInformation(typing_, HANDLE_FLAG_INHERIT, 0);
        const HANDLE output =
            ::CreateFileW(output_.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = output;
        std::wstring commandLine = L"\"" + fs::path(DOCROOT_SWITCH_EXE).wstring() + L"\"";
        PROCESS_INFORMATION process{};
        EXPECT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     work.wstring().c_str(), &startup, &process));
        ::CloseHandle(input);
        ::CloseHandle(output);
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
    }
    ~Session() {
        if (typing_ != nullptr) {
            ::CloseHandle(typing_);
        }
        if (process_ != nullptr) {
            ::TerminateProcess(process_, 255);  // only one that failed to end by itself
            ::CloseHandle(process_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Waits until the program has said more and ends with `prompt`.
    void await(const std::string& prompt) {
        const bool asked = waitUntil(
            [&] {
                const std::string now = said();
                return now.size() > answered_ && now.ends_with(prompt);
            },
            std::chrono::minutes(1));
        ASSERT_TRUE(asked) << "no prompt " << prompt << " after:\n" << said();
        answered_ = said().size();
    }

    void type(const std::string& line) {
        const std::string typed = line + "\n";
        DWORD written = 0;
        EXPECT_TRUE(::WriteFile(typing_, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr));
    }

    void answer(const std::string& prompt, const std::string& line) {
        await(prompt);
        type(line);
    }

    // Ends the input and waits for the program to end.
    RunResult finish() {
        ::CloseHandle(typing_);
        typing_ = nullptr;
        RunResult result;
        if (::WaitForSingleObject(process_, 60000) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(process_, &code);
            result.status = static_cast<int>(code);
            ::CloseHandle(process_);
            process_ = nullptr;
        }
        result.output = consoleText(readFile(output_));
        return result;
    }

private:
    std::string said() const { return replaceAll(readFile(output_), "\r\n", "\n"); }

    fs::path output_;
    HANDLE typing_ = nullptr;
    HANDLE process_ = nullptr;
    std::size_t answered_ = 0;
};

const std::string CHOICE = "Choice: ";

// The project file held while the menus run: told at the top of the menu's
// turn, with the list read before still offered; told by the switch and the
// delete that meet it, once, not again by the menu right after; adding tells
// it and tries again with the same name and folder once it is let go of.
TEST_F(HeldFileTest, AHeldProjectFileIsToldInTheMenusAndAddingTriesAgain) {
    const std::string projects = dataFile("projects.cfg").string();
    const std::string held = dataFileHeld(PROJECTS_HELD_TEXT, dataName("projects.cfg"));
    std::optional<Held> holder;
    Session session(work);
    session.await(CHOICE);
    holder.emplace(projects, NO_SHARING);
    session.type("7");
    session.answer(CHOICE, "1");
    session.answer(CHOICE, "1");
    session.answer(CHOICE, "3");
    session.answer(CHOICE, "1");
    session.answer(CHOICE, "2");
    session.answer(NAME_PROMPT, "Blog");
    session.answer(DIR_PROMPT, "c:\\www\\blog");
    session.answer(TRY_AGAIN_TEXT, "");
    session.await(TRY_AGAIN_TEXT);
    holder.reset();
    session.type("");
    session.answer(CHOICE, "5");
    const RunResult result = session.finish();
    EXPECT_EQ(result.output, BANNER_TEXT + MENU_TEXT + INVALID_TEXT + held + MENU_TEXT + SWITCH_LIST + held +
                                 MENU_TEXT + chooserList("delete", {"Shop"}) + held + MENU_TEXT + NAME_PROMPT +
                                 DIR_PROMPT + held + TRY_AGAIN_TEXT + held + TRY_AGAIN_TEXT + ADDED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("projects.cfg"), fileLines({"{PROJECT_NAME}Shop", "{PROJECT_SRC}c:/wamp/www/shop", "",
                                               "{PROJECT_NAME}Blog", "{PROJECT_SRC}c:\\www\\blog"}));
}

// The location file held from the start: the menus come without a location,
// tell it again where one is needed (a switch) and store a new one once it
// is let go of; 0 goes back to the menu.
TEST_F(HeldFileTest, AHeldLocationFileIsToldInTheMenusAndStoringTriesAgain) {
    const std::string other = (temp.path / "conf" / "other-httpd.conf").string();
    writeFile(other, CONF_TEXT);
    const std::string held = dataFileHeld(LOCATION_FILE_HELD_TEXT, dataName("httpd.cfg"));
    std::optional<Held> holder(std::in_place, dataFile("httpd.cfg").string(), NO_SHARING);
    Session session(work);
    session.answer(CHOICE, "4");
    session.answer(LOCATION_PROMPT, other);
    session.answer(TRY_AGAIN_TEXT, "0");
    session.answer(CHOICE, "1");
    session.answer(CHOICE, "1");
    session.answer(CHOICE, "4");
    session.answer(LOCATION_PROMPT, other);
    session.await(TRY_AGAIN_TEXT);
    holder.reset();
    session.type("");
    session.answer(CHOICE, "5");
    const RunResult result = session.finish();
    EXPECT_EQ(result.output, BANNER_TEXT + held + MENU_TEXT + LOCATION_PROMPT + held + TRY_AGAIN_TEXT + MENU_TEXT +
                                 SWITCH_LIST + held + MENU_TEXT + LOCATION_PROMPT + held + TRY_AGAIN_TEXT +
                                 LOCATION_CHANGED + MENU_TEXT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(data("httpd.cfg"), fileLines({other}));
    EXPECT_EQ(readFile(conf), CONF_TEXT);
}

}  // namespace
}  // namespace docroot::testing
