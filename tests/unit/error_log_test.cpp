#include "apache/error_log.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/test_support.h"

namespace docroot {
namespace {

using testing::ScopedTempDir;
using testing::writeFile;

std::string numberedLines(int from, int to) {
    std::string text;
    for (int number = from; number <= to; ++number) {
        text += "[error] line " + std::to_string(number) + "\n";
    }
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        const auto end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

const std::string OLD = numberedLines(1, 40);

struct LogCase {
    const char* label;
    std::optional<std::string> before;  // none: no log when the restart began
    std::string after;                  // the log afterwards
    std::vector<std::string> lines;
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.label; }

const LogCase CASES[] = {
    {"Appended",
     OLD,
     OLD + "AH00072: make_sock: could not bind to address [::]:80\r\nAH00451: no listening sockets\n",
     {"AH00072: make_sock: could not bind to address [::]:80", "AH00451: no listening sockets"}},
    {"NothingWritten", OLD, OLD, {}},
    {"LastLineWithoutItsEnd", OLD, OLD + "one\ntwo", {"one", "two"}},
    {"OnlyTheLastTwenty", OLD, OLD + numberedLines(41, 100), linesOf(numberedLines(81, 100))},
    // Replaced since: truncated and written again, or rotated to a new file
    // that has already grown beyond the old size.
    {"Truncated", OLD, "fresh start\n", {"fresh start"}},
    {"RotatedAndLarger", OLD, numberedLines(1000, 1060), linesOf(numberedLines(1041, 1060))},
    {"NoneBefore", std::nullopt, "first\nsecond\n", {"first", "second"}},
    {"EmptyBefore", "", "first\n", {"first"}},
};

class ErrorLogTest : public ::testing::TestWithParam<LogCase> {
protected:
    ScopedTempDir temp;
};

TEST_P(ErrorLogTest, ShowsTheLastLinesWrittenSinceTheMark) {
    const LogCase& c = GetParam();
    const auto log = temp.path / "error.log";
    if (c.before) {
        writeFile(log, *c.before);
    }
    const ErrorLogMark mark = markErrorLog(log.string());
    writeFile(log, c.after);

    const ErrorLogLines read = errorLogSince(log.string(), mark);

    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.error.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorLogTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.label; });

// Of a large part written since, only the end is read; a line cut by that
// window is left out rather than shown in part.
TEST(ErrorLog, ReadsOnlyTheEndOfALargeAddition) {
    ScopedTempDir temp;
    const auto log = temp.path / "error.log";
    writeFile(log, OLD);
    const ErrorLogMark mark = markErrorLog(log.string());
    const std::string longLine(static_cast<std::size_t>(ERROR_LOG_WINDOW) + 100, 'x');
    writeFile(log, OLD + longLine + "\nlast\n");

    const ErrorLogLines read = errorLogSince(log.string(), mark);

    EXPECT_EQ(read.lines, std::vector<std::string>{"last"});
}

TEST(ErrorLog, AMissingLogIsAnError) {
    ScopedTempDir temp;
    const auto log = temp.path / "logs" / "error.log";
    const ErrorLogLines read = errorLogSince(log.string(), markErrorLog(log.string()));
    EXPECT_TRUE(read.lines.empty());
    EXPECT_EQ(read.error.path, log.string());
    EXPECT_TRUE(os::isNotFound(read.error.code)) << read.error.code;
}

}  // namespace
}  // namespace docroot
