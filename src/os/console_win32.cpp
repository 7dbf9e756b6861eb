#include <io.h>

#include <cstdlib>

#include "os/console.h"

namespace docroot::os {

bool isTerminal(int fd) { return ::_isatty(fd) != 0; }

bool runPlatformPause() {
    std::system("pause");
    return true;
}

}  // namespace docroot::os
