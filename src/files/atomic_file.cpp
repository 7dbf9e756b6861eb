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

void AtomicFile::fail(const std::string& path) {
    if (!failed_) {
        failed_ = true;
        error_ = os::FileError{path, os::lastError()};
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
    fd_ = os::createForWriting(temporary_);
    if (fd_ < 0) {
        // Nothing of ours stands at the temporary name to be removed.
        error_ = os::FileError{temporary_, os::lastError()};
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
    if (!os::writeAll(fd_, bytes.data(), bytes.size())) {
        fail(temporary_);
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
    const int in = os::openForReading(path);
    if (in < 0) {
        fail(path);
        return false;
    }
    // Straight from the chunk to the file: the content may be large.
    writePending();
    std::vector<char> chunk(FLUSH_SIZE);
    long got = 0;
    while (!failed_ && (got = os::readSome(in, chunk.data(), chunk.size())) > 0) {
        writeOut({chunk.data(), static_cast<std::size_t>(got)});
    }
    if (got < 0) {
        fail(path);
    }
    os::closeFile(in);
    return got >= 0;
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
        if (!failed_ && !os::flushToDisk(fd_)) {
            fail(temporary_);
        }
        if (!os::closeFile(fd_)) {
            fail(temporary_);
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
    const os::MoveResult moved = os::moveOver(temporary_, target);
    if (moved == os::MoveResult::Done || moved == os::MoveResult::NotFlushed) {
        committed_ = true;
        replaced_ = true;
        if (moved == os::MoveResult::NotFlushed) {
            fail(target);
        }
        return moved == os::MoveResult::Done;
    }
    if (moved == os::MoveResult::Failed || !mayCopy) {
        fail(target);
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
