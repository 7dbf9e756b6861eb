// Linux: sync_file_range starts the write-back of a range and returns.
#include <fcntl.h>

#include "os/write_back.h"

namespace docroot::os {

void startWriteBack(int fd, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

}  // namespace docroot::os
