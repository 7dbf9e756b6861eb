#include "projects/projects.h"

#include <utility>

#include "files/atomic_file.h"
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

void assignProject(Project& project, std::string_view nameLine, std::string_view srcLine) {
    assignField(project.name, nameLine, PROJECT_NAME_TAG);
    assignField(project.src, srcLine, PROJECT_SRC_TAG);
    project.nameLine.assign(nameLine);
}

// The one rule that pairs the lines of a project file into entries, for
// loading and deleting alike: an entry is a name line directly followed by a
// source line. `onEntry` gets each entry's two lines, `onOther` every line
// that is not part of one, in the file's order. A name line followed by
// anything else is no entry, and that next line may begin one of its own.
// Lines that are not UTF-8 (written by the tool before it wrote UTF-8) are
// read in the machine's legacy code page.
template <typename OnEntry, typename OnOther>
void pairLines(LineReader& reader, OnEntry&& onEntry, OnOther&& onOther) {
    std::string nameLine;
    bool named = false;
    std::string_view read;
    std::string room;
    while (nextLine(reader, read)) {
        const std::string_view line = lineInUtf8(read, room);
        if (named) {
            named = false;
            if (startsWith(line, PROJECT_SRC_TAG)) {
                onEntry(std::string_view(nameLine), line);
                continue;
            }
            onOther(std::string_view(nameLine));
        }
        if (startsWith(line, PROJECT_NAME_TAG)) {
            nameLine.assign(line);  // the reader's view ends with the next line
            named = true;
        } else {
            onOther(line);
        }
    }
    if (named) {
        onOther(std::string_view(nameLine));
    }
}

// Fills `projects` from the reader, overwriting the entries it already holds.
void readProjects(LineReader& reader, ProjectList& projects) {
    std::size_t count = 0;
    pairLines(
        reader,
        [&projects, &count](std::string_view nameLine, std::string_view srcLine) {
            if (count == projects.size()) {
                projects.emplace_back();
            }
            assignProject(projects[count++], nameLine, srcLine);
        },
        [](std::string_view) {});
    projects.resize(count);
}

// How many entries the file can hold at most: one per name line.
std::size_t countNameLines(const std::string& path) {
    OpenedReader file = openLineReader(path);
    std::size_t count = 0;
    std::string_view line;
    while (file.opened && nextLine(file.reader, line)) {
        count += startsWith(line, PROJECT_NAME_TAG) ? 1 : 0;
    }
    return count;
}

}  // namespace

ProjectList parseProjects(LineReader& reader, ProjectList recycled) {
    readProjects(reader, recycled);
    return recycled;
}

LoadedProjects loadProjects(const DataFolder& data, ProjectList recycled) {
    LoadedProjects loaded;
    loaded.projects = std::move(recycled);
    const std::string file = data.projectFile();
    OpenedReader opened = openDataFile(file);
    if (!opened.opened) {
        loaded.error = std::move(opened.error);
        return loaded;
    }
    LineReader& reader = opened.reader;
    // A list grown one entry at a time moves and touches about twice the
    // memory of its final size; a quick count of the name lines first is
    // cheaper than that for long lists. A recycled list has its room already.
    if (loaded.projects.empty()) {
        loaded.projects.reserve(countNameLines(file));
    }
    readProjects(reader, loaded.projects);
    if (reader.failed()) {
        loaded.error = {file, reader.error()};
        return loaded;
    }
    loaded.read = true;
    return loaded;
}

ProjectFileOutcome writeWithProjectAdded(const DataFolder& data, const std::string& name, const std::string& src,
                                         AtomicFile& out) {
    // The entry starts with a line break, so it stands on its own line even
    // after a file whose last line has no terminator.
    std::string entry;
    entry.append(LINE_END).append(PROJECT_NAME_TAG).append(name).append(LINE_END);
    entry.append(PROJECT_SRC_TAG).append(src).append(LINE_END);

    // Appended in place, a full disk or a crash could leave half an entry
    // behind; so the file is rewritten with the entry and replaced.
    const std::string file = data.projectFile();
    OpenedReader opened = openDataFile(file);
    if (!opened.opened) {
        return {false, std::move(opened.error)};
    }
    LineReader& in = opened.reader;
    if (!out.create()) {
        return {false, out.error()};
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
        return {false, {file, in.error()}};
    }
    out.write(entry);
    if (!out.finish()) {
        return {false, out.error()};
    }
    return {};
}

ProjectFileOutcome addProject(const DataFolder& data, const std::string& name, const std::string& src) {
    AtomicFile out(data.projectFile(), data.projectTemporary());
    ProjectFileOutcome written = writeWithProjectAdded(data, name, src, out);
    if (written.done && !out.commit()) {
        return {false, out.error()};
    }
    return written;
}

ProjectFileOutcome writeWithoutProject(const DataFolder& data, const Project& project, AtomicFile& out) {
    const std::string file = data.projectFile();
    OpenedReader opened = openDataFile(file);
    if (!opened.opened) {
        return {false, std::move(opened.error)};
    }
    LineReader& reader = opened.reader;
    if (!out.create()) {
        return {false, out.error()};
    }
    const auto keep = [&out](std::string_view line) {
        out.write(line);
        out.write(LINE_END);
    };
    pairLines(
        reader,
        [&project, &keep](std::string_view nameLine, std::string_view srcLine) {
            if (nameLine != project.nameLine) {
                keep(nameLine);
                keep(srcLine);
            }
        },
        [&keep](std::string_view line) {
            if (!line.empty()) {
                keep(line);
            }
        });
    // A read error must not pass for the end of the file: the rest would be lost.
    if (reader.failed()) {
        return {false, {file, reader.error()}};
    }
    if (!out.finish()) {
        return {false, out.error()};
    }
    return {};
}

ProjectFileOutcome deleteProject(const DataFolder& data, const Project& project) {
    AtomicFile out(data.projectFile(), data.projectTemporary());
    ProjectFileOutcome written = writeWithoutProject(data, project, out);
    if (written.done && !out.commit()) {
        return {false, out.error()};
    }
    return written;
}

}  // namespace docroot
