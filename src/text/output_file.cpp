/*
 * Collects output in memory, hands it to a descriptor in large blocks and swaps the finished file
 * over its target. The order is createOutput, then put and putFile as needed, then finishOutput,
 * and replaceFile only once that returned true. A failed write sets a flag that stops later
 * writes, so write errors need checking only at finishOutput.
 */
#include "text/output_file.h"

#include <vector>

#include "text/platform.h"

namespace docroot {

namespace {

constexpr std::size_t FLUSH_SIZE = 256 * 1024;

void writePending(OutputFile& file) {
    if (!file.pending.empty()) {
        // After a failure the pending text is dropped unwritten: nothing lands behind a gap, and
        // the buffer does not keep growing.
        if (!file.failed && !platform::writeAll(file.fd, file.pending.data(), file.pending.size())) {
            file.failed = true;
        }
        file.pending.clear();
    }
}

// A copy of `from` made beside `target`, so that it can be renamed over it.
bool copyBeside(const std::string& from, const std::string& sibling) {
    OutputFile out;
    const bool copied = createOutput(out, sibling) && putFile(out, from);
    // putFile reports a read error only by its result, so it is merged in here; otherwise a
    // half-read copy would pass as complete.
    out.failed = out.failed || !copied;
    return finishOutput(out);
}

}  // namespace

OutputFile::~OutputFile() {
    if (fd >= 0) {
        platform::closeFile(fd);
    }
}

bool createOutput(OutputFile& file, const std::string& path) {
    file.path = path;
    file.failed = false;
    file.pending.clear();
    file.fd = platform::createForWriting(path);
    return file.fd >= 0;
}

void put(OutputFile& file, std::string_view text) {
    file.pending.append(text);
    if (file.pending.size() >= FLUSH_SIZE) {
        writePending(file);
    }
}

bool putFile(OutputFile& file, const std::string& path) {
    const int in = platform::openForReading(path);
    if (in < 0) {
        return false;
    }
    // Straight from the chunk to the file: the content may be large.
    writePending(file);
    std::vector<char> chunk(FLUSH_SIZE);
    long got = 0;
    while (!file.failed && (got = platform::readSome(in, chunk.data(), chunk.size())) > 0) {
        file.failed = !platform::writeAll(file.fd, chunk.data(), static_cast<std::size_t>(got));
    }
    platform::closeFile(in);
    // A failed write also ends the loop but leaves `got` positive, so this result speaks of the
    // reading alone.
    return got >= 0;
}

bool finishOutput(OutputFile& file) {
    if (file.fd < 0) {
        return false;
    }
    writePending(file);
    const bool flushed = !file.failed && platform::flushToDisk(file.fd);
    const bool closed = platform::closeFile(file.fd);
    file.fd = -1;
    file.failed = file.failed || !flushed || !closed;
    return !file.failed;
}

bool replaceFile(const std::string& temp, const std::string& target) {
    switch (platform::moveOver(temp, target)) {
        case platform::MoveResult::Done:
            return true;
        case platform::MoveResult::Failed:
            return false;
        case platform::MoveResult::OtherDevice:
            break;
    }
    // A rename cannot cross file systems. The sibling lies in the target's own folder, so the
    // second move is again a single step.
    const std::string sibling = target + ".docroot-switch.tmp";
    if (!copyBeside(temp, sibling) || platform::moveOver(sibling, target) != platform::MoveResult::Done) {
        platform::removeFile(sibling);
        return false;
    }
    platform::removeFile(temp);
    return true;
}

}  // namespace docroot
