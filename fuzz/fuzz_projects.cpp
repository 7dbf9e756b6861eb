// The line reader and the project loader on arbitrary bytes, each read once
// from memory and once in small pieces from a socket.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "projects/projects.h"
#include "text/text.h"

using namespace docroot;

namespace {

void checkLines(LineReader& reader, const std::vector<std::string_view>& expected) {
    std::string_view line;
    std::size_t count = 0;
    while (nextLine(reader, line)) {
        fuzz::check(count < expected.size(), "no more lines than the text holds");
        fuzz::check(line == expected[count], "each line as split at its LF");
        ++count;
    }
    fuzz::check(count == expected.size(), "every line read");
    fuzz::check(!reader.failed(), "no read error");
}

// The loader's rule over the lines: a name line directly followed by a source
// line is an entry, with both tags removed and spaces trimmed. (Here, off
// Windows, a line that is not UTF-8 is kept as it is.)
ProjectList expectedProjects(const std::vector<std::string_view>& lines) {
    ProjectList projects;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (startsWith(lines[i], PROJECT_NAME_TAG) && startsWith(lines[i + 1], PROJECT_SRC_TAG)) {
            Project project;
            project.name = trim(replaceAll(lines[i], PROJECT_NAME_TAG, ""));
            project.src = trim(replaceAll(lines[i + 1], PROJECT_SRC_TAG, ""));
            project.nameLine = lines[i];
            projects.push_back(std::move(project));
            ++i;
        }
    }
    return projects;
}

void checkProjects(const ProjectList& parsed, const ProjectList& expected) {
    fuzz::check(parsed.size() == expected.size(), "one entry per name and source line pair");
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        fuzz::check(parsed[i].name == expected[i].name, "entry name");
        fuzz::check(parsed[i].src == expected[i].src, "entry source");
        fuzz::check(parsed[i].nameLine == expected[i].nameLine, "entry name line");
    }
}

// A list left from an earlier load, longer than most inputs make, whose
// entries must all be overwritten or dropped.
ProjectList earlierList(std::size_t entries) {
    ProjectList list(entries);
    for (auto& project : list) {
        project.name.assign(40, 'n');
        project.src.assign(40, 's');
        project.nameLine.assign(60, 'l');
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = fuzz::expectedLines(text);
    const auto projects = expectedProjects(lines);

    LineReader whole = readerFromText(std::string(text));
    checkLines(whole, lines);
    LineReader again = readerFromText(std::string(text));
    checkProjects(parseProjects(again), projects);

    if (size <= fuzz::PIECEWISE_LIMIT) {
        {
            fuzz::PiecewiseReader pieces(text);
            checkLines(pieces.reader, lines);
        }
        fuzz::PiecewiseReader pieces(text);
        checkProjects(parseProjects(pieces.reader, earlierList(size % 4)), projects);
    }
    return 0;
}
