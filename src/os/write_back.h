// Starting the write-back of what a file holds so far while more is still
// being written, so that the flush at its end finds little left to write.
// A hint: where the system has no such call, nothing is done.
#pragma once

#include <cstdint>

namespace docroot::os {

// Starts writing the `length` bytes at `offset` of the open file `fd` to
// disk, without waiting for them.
void startWriteBack(int fd, std::uint64_t offset, std::uint64_t length);

}  // namespace docroot::os
