#include "projects/projects.h"

#include <utility>

#include "text/atomic_file.h"
#include "text/text.h"

namespace docroot {

namespace {

// Sets `field` to the line without every occurrence of its tag, trimmed,
// reusing the field's storage. A line holding the tag only at its start, as
// lines nearly always do, is cut without intermediate copies.
void assignField(std::string& field, std::string_view line, std::string_view tag) {
    const std::string_view rest = line.substr(tag.size());
    if (rest.find(tag) == std::string_view::npos) {
        field.assign(trimView(rest));
    } else {
        field.assign(trimView(replaceAll(line, tag, "")));
    }
}

void assignProject(Project& project, const std::string& nameLine, const std::string& srcLine) {
    assignField(project.name, nameLine, PROJECT_NAME_TAG);
    assignField(project.src, srcLine, PROJECT_SRC_TAG);
    project.nameLine.assign(nameLine);
}

// Fills `projects` from the reader, overwriting the entries it already holds.
void readProjects(LineReader& reader, ProjectList& projects) {
    std::size_t count = 0;
    std::string current;
    std::string next;
    std::string heldBack;
    for (;;) {
        if (!heldBack.empty()) {
            current.swap(heldBack);
            heldBack.clear();
        } else if (!readDataLine(reader, current)) {
            break;
        }
        if (!startsWith(current, PROJECT_NAME_TAG)) {
            continue;
        }
        if (!readDataLine(reader, next)) {
            break;
        }
        if (!startsWith(next, PROJECT_SRC_TAG)) {
            // It may still begin an entry of its own.
            heldBack.swap(next);
            continue;
        }
        if (count == projects.size()) {
            projects.emplace_back();
        }
        assignProject(projects[count++], current, next);
    }
    projects.resize(count);
}

// How many entries the file can hold at most: one per name line.
std::size_t countNameLines(const char* path) {
    LineReader reader;
    std::size_t count = 0;
    std::string_view line;
    if (openLineReader(reader, path)) {
        while (nextLine(reader, line)) {
            count += startsWith(line, PROJECT_NAME_TAG) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

ProjectList parseProjects(LineReader& reader, ProjectList recycled) {
    readProjects(reader, recycled);
    return recycled;
}

LoadedProjects loadProjects(ProjectList recycled) {
    LoadedProjects loaded;
    LineReader reader;
    os::ErrorCode error = 0;
    if (!openLineReader(reader, PROJECT_FILE, &error)) {
        loaded.error = {PROJECT_FILE, error};
        return loaded;
    }
    // Read as bytes, it would hold no entry: the list would look empty.
    if (reader.byteOrderMark() == ByteOrderMark::Utf16) {
        loaded.error = {PROJECT_FILE, 0, UTF16_REASON};
        return loaded;
    }
    // A list grown one entry at a time moves and touches about twice the
    // memory of its final size; a quick count of the name lines first is
    // cheaper than that for long lists. A recycled list has its room already.
    loaded.projects = std::move(recycled);
    if (loaded.projects.empty()) {
        loaded.projects.reserve(countNameLines(PROJECT_FILE));
    }
    readProjects(reader, loaded.projects);
    if (reader.failed()) {
        loaded.error = {PROJECT_FILE, reader.error()};
        return loaded;
    }
    loaded.read = true;
    return loaded;
}

ProjectFileOutcome addProject(const std::string& name, const std::string& src) {
    // The entry starts with a line break, so it stands on its own line even
    // after a file whose last line has no terminator.
    std::string entry;
    entry.append(LINE_END).append(PROJECT_NAME_TAG).append(name).append(LINE_END);
    entry.append(PROJECT_SRC_TAG).append(src).append(LINE_END);

    // Appended in place, a full disk or a crash could leave half an entry
    // behind; so the file is rewritten with the entry and replaced.
    AtomicFile out(PROJECT_FILE, PROJECT_TEMP_FILE);
    if (!out.create()) {
        return {false, out.error()};
    }
    {
        LineReader in;
        os::ErrorCode error = 0;
        if (!openLineReader(in, PROJECT_FILE, &error)) {
            return {false, {PROJECT_FILE, error}};
        }
        // The lines as they are, with their ends; only those from before the
        // tool wrote UTF-8 are converted.
        std::string_view line;
        std::string room;
        while (in.nextWithEnd(line)) {
            const std::size_t endLength = line.ends_with("\r\n") ? 2 : line.ends_with('\n') ? 1 : 0;
            out.write(lineInUtf8(line.substr(0, line.size() - endLength), room));
            out.write(line.substr(line.size() - endLength));
        }
        if (in.failed()) {
            return {false, {PROJECT_FILE, in.error()}};
        }
    }
    out.write(entry);
    if (!out.commit()) {
        return {false, out.error()};
    }
    return {};
}

ProjectFileOutcome deleteProject(const Project& project) {
    LineReader reader;
    os::ErrorCode error = 0;
    if (!openLineReader(reader, PROJECT_FILE, &error)) {
        return {false, {PROJECT_FILE, error}};
    }
    AtomicFile out(PROJECT_FILE, PROJECT_TEMP_FILE);
    if (!out.create()) {
        return {false, out.error()};
    }
    std::string_view line;
    std::string room;
    while (nextLine(reader, line)) {
        const std::string_view text = lineInUtf8(line, room);
        if (text == project.nameLine) {
            nextLine(reader, line);  // the entry's source line goes with it
        } else if (!text.empty()) {
            out.write(text);
            out.write(LINE_END);
        }
    }
    // A read error must not pass for the end of the file: the rest would be lost.
    if (reader.failed()) {
        return {false, {PROJECT_FILE, reader.error()}};
    }
    if (!out.commit()) {
        return {false, out.error()};
    }
    return {};
}

}  // namespace docroot
