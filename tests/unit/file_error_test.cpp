// The line that says why a file failed: which failures get one, and its
// words, which are the system's own.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/report.h"
#include "support/test_support.h"

namespace docroot::testing {
namespace {

#ifdef _WIN32
constexpr os::ErrorCode MISSING_FILE = 2;  // ERROR_FILE_NOT_FOUND
constexpr os::ErrorCode MISSING_PATH = 3;  // ERROR_PATH_NOT_FOUND
constexpr os::ErrorCode DENIED = 5;        // ERROR_ACCESS_DENIED
constexpr os::ErrorCode SHARING = 32;      // ERROR_SHARING_VIOLATION
#else
constexpr os::ErrorCode MISSING_FILE = ENOENT;
constexpr os::ErrorCode MISSING_PATH = ENOTDIR;
constexpr os::ErrorCode DENIED = EACCES;
constexpr os::ErrorCode SHARING = EBUSY;
#endif

TEST(ReasonLine, SaysWhyUnlessTheFileDoesNotExistOrNoReasonIsKnown) {
    const std::string denied = os::describeError(DENIED);
    const struct {
        const char* what;
        os::FileError error;
        std::string said;
    } cases[] = {
        {"the system's reason", {"data/temp.cfg", DENIED},
         (ON_WINDOWS ? "  data\\temp.cfg: " : "  data/temp.cfg: ") + denied + "\n"},
        // The server writes its paths with '/': on Windows they are shown
        // the way Windows writes them.
        {"the platform's separators", {"C:/wamp64/conf/httpd.conf", DENIED},
         (ON_WINDOWS ? "  C:\\wamp64\\conf\\httpd.conf: " : "  C:/wamp64/conf/httpd.conf: ") + denied + "\n"},
        {"the tool's reason first",
         {"c:\\conf\\httpd.conf", SHARING, "held by another program"},
         "  c:\\conf\\httpd.conf: held by another program\n"},
        {"the tool's reason alone", {"httpd.conf", 0, "too long"}, "  httpd.conf: too long\n"},
        {"a missing file", {"data/projects.cfg", MISSING_FILE}, ""},
        {"a missing folder on the way", {"nothing/httpd.conf", MISSING_PATH}, ""},
        {"no reason", {"data/projects.cfg", 0}, ""},
        {"no file", {}, ""},
    };
    for (const auto& c : cases) {
        ReportEntry entry;
        entry.error = c.error;
        EXPECT_EQ(textOf(entry, false), c.said) << c.what;
    }
}

// A file that another program holds is neither missing nor unusable: it gets
// the system's words and says who holds it.
TEST(FileError, AFileHeldByAnotherProgramIsToldAsSuch) {
#ifdef _WIN32
    const struct {
        os::ErrorCode code;
        std::string reason;
    } held[] = {
        {32, os::describeError(32) + " (another program has the file open)"},              // ERROR_SHARING_VIOLATION
        {33, os::describeError(33) + " (another program has locked a part of the file)"},  // ERROR_LOCK_VIOLATION
    };
    for (const auto& h : held) {
        EXPECT_TRUE(os::isHeldByAnotherProgram(h.code)) << h.code;
        EXPECT_FALSE(os::isNotFound(h.code)) << h.code;
        EXPECT_EQ(os::FileError("c:\\wamp\\httpd.conf", h.code).reason, h.reason) << h.code;
    }
    // ReplaceFile's refusal names neither.
    constexpr os::ErrorCode UNABLE_TO_REMOVE_REPLACED = 1175;
    EXPECT_EQ(os::FileError("httpd.conf", UNABLE_TO_REMOVE_REPLACED).reason,
              os::describeError(UNABLE_TO_REMOVE_REPLACED) + " (another program may have the file open)");
#endif
    for (const os::ErrorCode code : {DENIED, MISSING_FILE, MISSING_PATH, os::ErrorCode{0}}) {
        EXPECT_FALSE(os::isHeldByAnotherProgram(code)) << code;
    }
}

TEST(DescribeError, GivesTheSystemsWordsOnOneLine) {
#ifndef _WIN32
    EXPECT_EQ(os::describeError(EACCES), "Permission denied");
    EXPECT_EQ(os::describeError(ENOSPC), "No space left on device");
#endif
    for (const os::ErrorCode code : {DENIED, SHARING, MISSING_FILE}) {
        const std::string words = os::describeError(code);
        EXPECT_FALSE(words.empty()) << code;
        EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << code;
        EXPECT_NE(words.back(), '.') << code;
    }
}

}  // namespace
}  // namespace docroot::testing
