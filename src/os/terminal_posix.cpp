#include <unistd.h>

#include "os/terminal.h"

namespace docroot::os {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void writeText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// A terminal stays open after the tool ends; the tool asks for Enter itself.
bool runPlatformPause() { return false; }

}  // namespace docroot::os
