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
        {"the system's reason", {"data/temp.cfg", DENIED}, "  data/temp.cfg: " + denied + "\n"},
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
