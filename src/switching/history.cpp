#include "switching/history.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "files/content_hash.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view RECORD = "entry.cfg";
// Beside the record once every file of the change holds its new content.
constexpr std::string_view DONE_MARK = "done";
// Beside the record once the restart after the change was asked for, and
// once it ended, holding the way it took.
constexpr std::string_view RESTART_BEGUN = "restart";
constexpr std::string_view RESTART_ENDED = "restarted";
constexpr std::string_view GRACEFUL = "graceful";
constexpr std::string_view STOP_AND_START = "stop-and-start";
constexpr std::string_view KIND_TAG = "{KIND}";
constexpr std::string_view TIME_TAG = "{TIME}";
constexpr std::string_view FROM_TAG = "{FROM}";
constexpr std::string_view TO_TAG = "{TO}";
constexpr std::string_view FILE_TAG = "{FILE}";
constexpr std::string_view OLD_TAG = "{OLD}";
constexpr std::string_view NEW_TAG = "{NEW}";
constexpr std::size_t ID_DIGITS = 6;
// The {NEW} of a file the change removed.
constexpr std::string_view REMOVED = "-";
constexpr std::string_view KIND_NAMES[] = {"switch", "undo", "hosts"};

std::string in(const std::string& folder, std::string_view name) { return folder + "/" + std::string(name); }

std::string utcNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

bool isId(std::string_view name) {
    return name.size() == ID_DIGITS &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The history's entry folders, oldest first.
std::vector<std::string> entryIds(const DataFolder& data) {
    std::vector<std::string> ids;
    for (auto& name : os::folderEntries(data.historyFolder())) {
        if (isId(name)) {
            ids.push_back(std::move(name));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// What one step of a change did: done, or the file that failed and why.
struct StepOutcome {
    bool done = false;
    os::FileError error;
};

StepOutcome stepDone() { return {true, {}}; }

std::string nextId(const std::vector<std::string>& ids) {
    const long next = ids.empty() ? 1 : std::stol(ids.back()) + 1;
    std::string id = std::to_string(next % 1000000);
    return std::string(ID_DIGITS - id.size(), '0') + id;
}

// Written once, into the entry's new folder, before any file is replaced: a
// record cut short by a killed process is one of a change that replaced
// nothing yet. (No temporary file and move: a change must be recordable
// where only the replace of the user's file itself would fail.)
StepOutcome writeRecord(const HistoryEntry& entry) {
    std::string text;
    const auto line = [&text](std::string_view tag, std::string_view value) {
        text.append(tag).append(value).append(LINE_END);
    };
    line(KIND_TAG, KIND_NAMES[static_cast<std::size_t>(entry.label.kind)]);
    line(TIME_TAG, entry.time);
    line(FROM_TAG, entry.label.from);
    line(TO_TAG, entry.label.to);
    for (const auto& file : entry.files) {
        line(FILE_TAG, file.target);
        // Nothing after the tag for a file that did not exist.
        line(OLD_TAG, file.oldCopy.empty() ? std::string() : file.oldCopy.substr(file.oldCopy.find_last_of('/') + 1));
        line(NEW_TAG, file.removed ? std::string(REMOVED) : hashText(file.newHash));
    }
    const std::string path = in(entry.folder, RECORD);
    const os::Result<int> fd = os::createForWriting(path);
    if (!fd.ok()) {
        return {false, {path, fd.error}};
    }
    os::Result<> written = os::writeAll(fd.value, text.data(), text.size());
    if (written.ok()) {
        written = os::flushToDisk(fd.value);
    }
    const os::Result<> closed = os::closeFile(fd.value);
    if (written.ok()) {
        written = closed;
    }
    if (!written.ok()) {
        return {false, {path, written.error}};
    }
    return stepDone();
}

// Marks the change done: every one of its files holds its new content.
void markDone(const HistoryEntry& entry) {
    const os::Result<int> fd = os::createForWriting(in(entry.folder, DONE_MARK));
    if (fd.ok()) {
        os::closeFile(fd.value);
    }
}

// Writes a small mark beside the record; a mark that could not be written
// leaves the restart told as begun, or not begun, which it only tells.
void writeMark(const std::string& path, std::string_view text) {
    const os::Result<int> fd = os::createForWriting(path);
    if (fd.ok()) {
        os::writeAll(fd.value, text.data(), text.size());
        os::closeFile(fd.value);
    }
}

HistoryRestart readRestart(const std::string& folder) {
    HistoryRestart restart;
    restart.begun = os::isRegularFile(in(folder, RESTART_BEGUN));
    OpenedReader ended = openLineReader(in(folder, RESTART_ENDED));
    restart.finished = ended.opened;
    std::string way;
    if (ended.opened && readLine(ended.reader, way)) {
        if (way == GRACEFUL) {
            restart.way = RestartWay::Graceful;
        } else if (way == STOP_AND_START) {
            restart.way = RestartWay::StopAndStart;
        }
    }
    return restart;
}

// The folder of the newest entry; empty where there is none.
std::string newestFolder(const DataFolder& data) {
    const std::vector<std::string> ids = entryIds(data);
    return ids.empty() ? std::string() : in(data.historyFolder(), ids.back());
}

// Removes an entry, and the history with it when it was the only one.
void removeEntry(const DataFolder& data, const HistoryEntry& entry) {
    os::removeFolder(entry.folder);
    if (os::folderEntries(data.historyFolder()).empty()) {
        os::removeFolder(data.historyFolder());
    }
}

std::optional<HistoryEntry> readRecord(const std::string& folder, const std::string& id) {
    OpenedReader record = openLineReader(in(folder, RECORD));
    if (!record.opened) {
        return std::nullopt;
    }
    LineReader& reader = record.reader;
    HistoryEntry entry;
    entry.folder = folder;
    entry.id = id;
    entry.state = os::isRegularFile(in(folder, DONE_MARK)) ? HistoryState::Done : HistoryState::Pending;
    entry.restart = readRestart(folder);
    bool complete = false;
    std::string line;
    while (readLine(reader, line)) {
        const std::string_view text = line;
        const auto value = [&text](std::string_view tag) { return std::string(text.substr(tag.size())); };
        if (startsWith(text, KIND_TAG)) {
            const std::string kind = value(KIND_TAG);
            entry.label.kind = kind == KIND_NAMES[1]   ? HistoryKind::Undo
                               : kind == KIND_NAMES[2] ? HistoryKind::Hosts
                                                       : HistoryKind::Switch;
        } else if (startsWith(text, TIME_TAG)) {
            entry.time = value(TIME_TAG);
        } else if (startsWith(text, FROM_TAG)) {
            entry.label.from = value(FROM_TAG);
        } else if (startsWith(text, TO_TAG)) {
            entry.label.to = value(TO_TAG);
        } else if (startsWith(text, FILE_TAG)) {
            entry.files.push_back({value(FILE_TAG), {}, 0});
        } else if (startsWith(text, OLD_TAG) && !entry.files.empty()) {
            const std::string old = value(OLD_TAG);
            entry.files.back().oldCopy = old.empty() ? std::string() : in(folder, old);
        } else if (startsWith(text, NEW_TAG) && !entry.files.empty()) {
            const std::string hash = value(NEW_TAG);
            entry.files.back().removed = hash == REMOVED;
            entry.files.back().newHash = parseHashText(hash).value_or(0);
            complete = true;
        }
    }
    // A record cut short (or a folder without one) is of a change that had
    // not begun to replace files.
    if (reader.failed() || !complete) {
        return std::nullopt;
    }
    return entry;
}

// Keeps the old bytes of `target`: a second name for the file where the
// file system allows (nothing is copied, and the file a replace moves aside
// is this one), else a copy.
StepOutcome keepOldBytes(const std::string& target, const std::string& oldCopy) {
    const std::string file = os::linkedFile(target);
    if (os::hardLink(file, oldCopy).ok()) {
        return stepDone();
    }
    AtomicFile copy(oldCopy, oldCopy + ".tmp");
    if (!copy.create() || !copy.writeContentOf(file) || !copy.commit()) {
        return {false, copy.error()};
    }
    return stepDone();
}

// Whether a file is at `path` (a link that leads to none counts as none).
bool exists(const std::string& path) {
    const os::Result<int> opened = os::openForReading(path);
    if (opened.ok()) {
        os::closeFile(opened.value);
    }
    return opened.ok() || !os::isNotFound(opened.error);
}

// Gives `target` the bytes of `oldCopy` back, the same safe way as any
// replace: done also where only the flush of its folder failed. A file
// that did not exist is removed again.
StepOutcome putBack(const DataFolder& data, const HistoryFile& file) {
    if (file.oldCopy.empty()) {
        const os::Result<> removed = os::removeFile(file.target);
        if (!removed.ok() && !os::isNotFound(removed.error)) {
            return {false, {file.target, removed.error}};
        }
        return stepDone();
    }
    AtomicFile out(file.target, data.restoreTemporary());
    if (!out.create() || !out.writeContentOf(file.oldCopy) || !out.commit()) {
        return {out.replaced(), out.error()};
    }
    return stepDone();
}

// Whether `target` holds what the change wrote into it (or is gone, where
// it removed it).
bool holdsNew(const HistoryFile& file) {
    if (file.removed) {
        return !exists(file.target);
    }
    const FileHash hash = hashOfFile(file.target);
    return hash.read && hash.hash == file.newHash;
}

// Everything before the first file is replaced: the entry's folder, the
// old bytes of each file (finished, its fingerprint covers all it holds),
// and the record, pending. From then on a killed process leaves the record
// pending, and the next start makes the files agree.
StepOutcome beginEntry(const DataFolder& data, const std::vector<AtomicFile*>& files,
                       const std::vector<std::string>& removed, HistoryEntry& entry) {
    os::Result<> folder = os::makeFolder(data.historyFolder());
    if (folder.ok()) {
        folder = os::makeFolder(entry.folder);
    }
    if (!folder.ok()) {
        return {false, {entry.folder, folder.error}};
    }
    const auto keep = [&entry](HistoryFile file) {
        file.oldCopy = in(entry.folder, std::to_string(entry.files.size() + 1) + ".old");
        if (!exists(file.target)) {
            file.oldCopy.clear();
        } else if (StepOutcome kept = keepOldBytes(file.target, file.oldCopy); !kept.done) {
            return kept;
        }
        entry.files.push_back(std::move(file));
        return stepDone();
    };
    for (AtomicFile* out : files) {
        if (!out->finish()) {
            return {false, out->error()};
        }
        if (StepOutcome kept = keep({out->target(), {}, out->contentHash(), false}); !kept.done) {
            return kept;
        }
    }
    for (const auto& target : removed) {
        if (exists(target)) {
            if (StepOutcome kept = keep({target, {}, 0, true}); !kept.done) {
                return kept;
            }
        }
    }
    return writeRecord(entry);
}

// Replaces the files one by one, then removes those the change removes.
// Where one cannot be replaced or removed, those changed before it get
// their old bytes back.
CommitOutcome replaceEach(const DataFolder& data, const std::vector<AtomicFile*>& files, const HistoryEntry& entry) {
    CommitOutcome outcome;
    const auto undoBefore = [&](std::size_t failed) {
        for (std::size_t done = 0; done < failed; ++done) {
            if (!putBack(data, entry.files[done]).done) {
                outcome.newFiles.push_back(entry.files[done].target);
            }
        }
        outcome.result = outcome.newFiles.empty() ? CommitResult::NothingChanged : CommitResult::PartlyChanged;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->commit()) {
            continue;
        }
        if (outcome.error.path.empty()) {
            outcome.error = files[i]->error();
        }
        // Moved, but its folder could not be flushed: the file holds its
        // new content, which may not survive a power cut. The others follow,
        // and the change is not reported as done.
        if (files[i]->replaced()) {
            outcome.result = CommitResult::NotFlushed;
            continue;
        }
        undoBefore(i);
        return outcome;
    }
    for (std::size_t i = files.size(); i < entry.files.size(); ++i) {
        const os::Result<> removed = os::removeFile(entry.files[i].target);
        if (!removed.ok() && !os::isNotFound(removed.error)) {
            outcome.error = {entry.files[i].target, removed.error};
            undoBefore(i);
            return outcome;
        }
    }
    return outcome;
}

void prune(const DataFolder& data) {
    const std::vector<std::string> ids = entryIds(data);
    for (std::size_t i = 0; i + HISTORY_KEPT < ids.size(); ++i) {
        os::removeFolder(in(data.historyFolder(), ids[i]));
    }
}

}  // namespace

std::vector<HistoryEntry> loadHistory(const DataFolder& data) {
    std::vector<HistoryEntry> history;
    const std::vector<std::string> ids = entryIds(data);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (auto entry = readRecord(in(data.historyFolder(), *id), *id)) {
            history.push_back(std::move(*entry));
        }
    }
    return history;
}

CommitOutcome commitAll(const DataFolder& data, const std::vector<AtomicFile*>& files, const HistoryLabel& label) {
    return commitAll(data, files, {}, label, true);
}

CommitOutcome commitAll(const DataFolder& data, const std::vector<AtomicFile*>& files,
                        const std::vector<std::string>& removed, const HistoryLabel& label, bool recorded) {
    HistoryEntry entry;
    entry.id = nextId(entryIds(data));
    entry.folder = in(data.historyFolder(), entry.id);
    entry.label = label;
    entry.time = utcNow();
    CommitOutcome outcome;
    if (StepOutcome begun = beginEntry(data, files, removed, entry); !begun.done) {
        outcome.result = CommitResult::NothingChanged;
        outcome.error = std::move(begun.error);
    } else {
        outcome = replaceEach(data, files, entry);
    }
    if (outcome.result == CommitResult::NothingChanged || (outcome.result != CommitResult::PartlyChanged && !recorded)) {
        removeEntry(data, entry);
    } else if (outcome.result != CommitResult::PartlyChanged) {
        markDone(entry);
        prune(data);
    }
    return outcome;
}

RepairOutcome repairInterrupted(const DataFolder& data) {
    RepairOutcome outcome;
    const std::vector<HistoryEntry> history = loadHistory(data);
    const auto pending = std::find_if(history.begin(), history.end(),
                                      [](const HistoryEntry& entry) { return entry.state == HistoryState::Pending; });
    if (pending == history.end()) {
        return outcome;
    }
    HistoryEntry entry = *pending;
    outcome.label = entry.label;
    std::vector<const HistoryFile*> replaced;
    for (const auto& file : entry.files) {
        if (holdsNew(file)) {
            replaced.push_back(&file);
        }
    }
    if (replaced.empty()) {
        removeEntry(data, entry);
        outcome.result = RepairResult::NothingChanged;
        return outcome;
    }
    if (replaced.size() == entry.files.size()) {
        markDone(entry);
        outcome.result = RepairResult::Completed;
        return outcome;
    }
    for (const HistoryFile* file : replaced) {
        StepOutcome put = putBack(data, *file);
        if (!put.done) {
            outcome.error = std::move(put.error);
            outcome.result = RepairResult::Failed;
            return outcome;
        }
        outcome.files.push_back(file->target);
    }
    removeEntry(data, entry);
    outcome.result = RepairResult::PutBack;
    return outcome;
}

void recordRestartBegun(const DataFolder& data) {
    if (const std::string folder = newestFolder(data); !folder.empty()) {
        writeMark(in(folder, RESTART_BEGUN), {});
    }
}

void recordRestartEnded(const DataFolder& data, std::optional<RestartWay> way) {
    if (const std::string folder = newestFolder(data); !folder.empty()) {
        const std::string_view name = !way ? std::string_view() : *way == RestartWay::Graceful ? GRACEFUL : STOP_AND_START;
        writeMark(in(folder, RESTART_ENDED), std::string(name).append(LINE_END));
    }
}

HistoryRestart newestRestart(const DataFolder& data) {
    const std::string folder = newestFolder(data);
    return folder.empty() ? HistoryRestart{} : readRestart(folder);
}

const HistoryEntry* lastDone(const std::vector<HistoryEntry>& history) {
    const auto done = std::find_if(history.begin(), history.end(),
                                   [](const HistoryEntry& entry) { return entry.state == HistoryState::Done; });
    return done == history.end() ? nullptr : &*done;
}

EditedSince changedSince(const HistoryEntry& entry) {
    for (const auto& file : entry.files) {
        if (file.removed) {
            if (exists(file.target)) {
                return {file.target, {}};
            }
            continue;
        }
        FileHash hash = hashOfFile(file.target);
        if (!hash.read || hash.hash != file.newHash) {
            return {file.target, std::move(hash.error)};
        }
    }
    return {};
}

}  // namespace docroot
