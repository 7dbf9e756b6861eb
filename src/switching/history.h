// The switches made, each with the old bytes of every file it replaced, in a
// folder of its own under the data folder's history: the way back (undo),
// and the record that lets the next start repair a switch that a killed
// process left half done. The last HISTORY_KEPT are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/data_folder.h"
#include "os/file.h"
#include "switching/restart.h"

namespace docroot {

inline constexpr std::size_t HISTORY_KEPT = 20;

enum class HistoryState {
    Pending,  // its files are being replaced (or were, by a process that died)
    Done,
};

// Hosts: every project at its own name turned on or off (switching/project_hosts.h).
enum class HistoryKind { Switch, Undo, Hosts };

struct HistoryFile {
    std::string target;          // the file replaced
    std::string oldCopy;         // its bytes before, in the entry's folder; "" where it did not exist
    std::uint64_t newHash = 0;   // the fingerprint of what was written into it
    bool removed = false;        // the change removed it
};

// What a change is called in the history: the project before and after (a
// name, or the folder where no project has it).
struct HistoryLabel {
    HistoryKind kind = HistoryKind::Switch;
    std::string from;
    std::string to;
};

// The restart after a change, as recorded beside it.
struct HistoryRestart {
    bool begun = false;     // the restart was asked for
    bool finished = false;  // and its end was told; a tool ended meanwhile leaves it unfinished
    // The way it took last; nothing where it took none (no connection to
    // the service manager, a disabled service).
    std::optional<RestartWay> way;
};

struct HistoryEntry {
    std::string folder;
    std::string id;
    HistoryState state = HistoryState::Pending;
    HistoryLabel label;
    std::string time;  // UTC, "2026-12-16 12:40:01"
    std::vector<HistoryFile> files;
    HistoryRestart restart;
};

// The entries, newest first. Folders without a readable record (a process
// that died while it began one) are passed over.
std::vector<HistoryEntry> loadHistory(const DataFolder& data);

enum class CommitResult {
    Done,            // every file holds its new content
    NothingChanged,  // no file was replaced, or each one replaced was put back
    PartlyChanged,   // a replace failed, and a file replaced before it could not be put back
    NotFlushed,      // every file was replaced, but a folder could not be flushed after its move
};

struct CommitOutcome {
    CommitResult result = CommitResult::Done;
    os::FileError error;                // the file that failed, and why
    std::vector<std::string> newFiles;  // PartlyChanged: the files that hold their new content
};

// Replaces the targets of `files` (finished AtomicFiles) with their new
// content, every one or none: their old bytes are kept first (a second name
// for the old file where the file system allows, else a copy) and the
// change is recorded as pending; if a replace fails, the files replaced
// before it get their old bytes back. Done, the record is marked so and the
// oldest records beyond HISTORY_KEPT are removed.
CommitOutcome commitAll(const DataFolder& data, const std::vector<AtomicFile*>& files, const HistoryLabel& label);
// The same where the change may also make files that do not exist yet
// (their old bytes are none), and removes the files `removed` once every
// other is in place. Where `recorded` is false, the entry goes once the
// change is done: a change that an undo does not take back (the hosts kept
// in step with the project list), which a killed process still leaves to
// be repaired.
CommitOutcome commitAll(const DataFolder& data, const std::vector<AtomicFile*>& files,
                        const std::vector<std::string>& removed, const HistoryLabel& label, bool recorded);

enum class RepairResult {
    NoneNeeded,      // no change was left half done
    NothingChanged,  // one was cut short before it replaced a file
    Completed,       // one was cut short after it had replaced every file
    PutBack,         // one was cut short half way; its new files got their old bytes back
    Failed,          // a file could not be put back; the record stays for the next start
};

struct RepairOutcome {
    RepairResult result = RepairResult::NoneNeeded;
    HistoryLabel label;
    std::vector<std::string> files;  // PutBack: those put back
    os::FileError error;
};

// Finds a change that a process left half done (a pending record; call it
// only under the writer lock, when no other instance can be in the middle of
// one) and makes its files agree: all new, or all old. A file that holds
// neither (edited since) is left as it is.
RepairOutcome repairInterrupted(const DataFolder& data);

// The restart after the newest change begins, and then ends, having taken
// `way` last: recorded in that change's entry, so that a restart cut short
// shows.
void recordRestartBegun(const DataFolder& data);
void recordRestartEnded(const DataFolder& data, std::optional<RestartWay> way);
// The restart after the newest change, as recorded.
HistoryRestart newestRestart(const DataFolder& data);

// The newest done entry, whose files an undo puts back; nullptr when none.
const HistoryEntry* lastDone(const std::vector<HistoryEntry>& history);

// The first of the entry's files that no longer holds what the change wrote
// into it (edited since): `file` empty when each still does; `error` tells
// one that could not be read.
struct EditedSince {
    std::string file;
    os::FileError error;
};

EditedSince changedSince(const HistoryEntry& entry);

}  // namespace docroot
