// Systems without a way to start the write-back of a part of a file (Windows
// flushes a file whole): the flush at the end writes everything.
#include "os/write_back.h"

namespace docroot::os {

void startWriteBack(int, std::uint64_t, std::uint64_t) {}

}  // namespace docroot::os
