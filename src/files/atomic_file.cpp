#include "files/atomic_file.h"

#include <utility>
#include <vector>

#include "os/write_back.h"

namespace docroot {

namespace {

constexpr std::size_t FLUSH_SIZE = 256 * 1024;
// How much is written before its write-back is started: the disk works
// while the rest is rewritten, and the flush at the end finds little left.
constexpr std::uint64_t WRITE_BACK_SIZE = 8 * 1024 * 1024;

// Where the content is copied when the temporary file cannot be moved to the
// target's file system.
std::string siblingOf(const std::string& target) { return target + ".docroot-switch.tmp"; }

}  // namespace

AtomicFile::AtomicFile(std::string target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        os::closeFile(fd_);
    }
    if (created_ && !committed_) {
        os::removeFile(temporary_);
    }
}

void AtomicFile::fail(const std::string& path, os::ErrorCode code) {
    if (!failed_) {
        failed_ = true;
        error_ = os::FileError{path, code};
    }
}

bool AtomicFile::create() {
    if (fd_ >= 0) {
        os::closeFile(fd_);
    }
    pending_.clear();
    hash_.reset();
    written_ = 0;
    writtenBack_ = 0;
    failed_ = false;
    finished_ = false;
    const os::Result<int> created = os::createForWriting(temporary_);
    fd_ = created.value;
    if (!created.ok()) {
        // Nothing of ours stands at the temporary name to be removed.
        error_ = os::FileError{temporary_, created.error};
        return false;
    }
    created_ = true;
    return true;
}

void AtomicFile::writeOut(std::string_view bytes) {
    hash_.update(bytes);
    if (failed_) {
        return;
    }
    if (const os::Result<> written = os::writeAll(fd_, bytes.data(), bytes.size()); !written.ok()) {
        fail(temporary_, written.error);
        return;
    }
    written_ += bytes.size();
    if (written_ - writtenBack_ >= WRITE_BACK_SIZE) {
        os::startWriteBack(fd_, writtenBack_, written_ - writtenBack_);
        writtenBack_ = written_;
    }
}

void AtomicFile::writePending() {
    if (!pending_.empty()) {
        writeOut(pending_);
        pending_.clear();
    }
}

void AtomicFile::write(std::string_view text) {
    // The buffer never grows past its first room: growing it would copy it
    // and touch new pages.
    if (pending_.size() + text.size() > FLUSH_SIZE) {
        writePending();
        if (text.size() >= FLUSH_SIZE) {
            writeOut(text);
            return;
        }
    }
    if (pending_.capacity() < FLUSH_SIZE) {
        pending_.reserve(FLUSH_SIZE);
    }
    pending_.append(text);
}

bool AtomicFile::writeContentOf(const std::string& path) {
    const os::Result<int> in = os::openForReading(path);
    if (!in.ok()) {
        fail(path, in.error);
        return false;
    }
    // Straight from the chunk to the file: the content may be large.
    writePending();
    std::vector<char> chunk(FLUSH_SIZE);
    os::Result<std::size_t> got;
    while (!failed_ && (got = os::readSome(in.value, chunk.data(), chunk.size())).ok() && got.value > 0) {
        writeOut({chunk.data(), got.value});
    }
    if (!got.ok()) {
        fail(path, got.error);
    }
    os::closeFile(in.value);
    return got.ok();
}

bool AtomicFile::finish() {
    if (finished_ || fd_ < 0) {
        return finished_ && !failed_;
    }
    writePending();
    finished_ = true;
    return !failed_;
}

bool AtomicFile::flushAndClose() {
    if (fd_ >= 0) {
        if (const os::Result<> flushed = failed_ ? os::Result<>{} : os::flushToDisk(fd_); !flushed.ok()) {
            fail(temporary_, flushed.error);
        }
        if (const os::Result<> closed = os::closeFile(fd_); !closed.ok()) {
            fail(temporary_, closed.error);
        }
        fd_ = -1;
    }
    return !failed_;
}

bool AtomicFile::commit() { return commit(true); }

bool AtomicFile::commit(bool mayCopy) {
    if (!finish() || !flushAndClose()) {
        return false;
    }
    // A link at the target stays a link: the file it leads to is replaced.
    const std::string target = os::linkedFile(target_);
    const os::Result<os::MoveResult> moved = os::moveOver(temporary_, target);
    if (moved.value == os::MoveResult::Done || moved.value == os::MoveResult::NotFlushed) {
        committed_ = true;
        replaced_ = true;
        if (moved.value == os::MoveResult::NotFlushed) {
            fail(target, moved.error);
        }
        return moved.value == os::MoveResult::Done;
    }
    if (moved.value == os::MoveResult::Failed || !mayCopy) {
        fail(target, moved.error);
        return false;
    }
    // The copy is itself written the safe way, and then moved in one step.
    AtomicFile copy(target, siblingOf(target));
    const bool copied = copy.create() && copy.writeContentOf(temporary_) && copy.commit(false);
    replaced_ = copy.replaced_;
    if (replaced_) {
        os::removeFile(temporary_);
        committed_ = true;
    }
    if (!copied) {
        failed_ = true;
        error_ = copy.error();
    }
    return copied;
}

}  // namespace docroot
