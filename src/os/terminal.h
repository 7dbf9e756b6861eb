// The terminal: what differs between a Windows console window and a POSIX
// terminal.
#pragma once

#include <cstdio>
#include <string_view>

namespace docroot::os {

bool isTerminal(int fd);

// Writes `text`, in UTF-8, to `stream`. A Windows console is given it as
// UTF-16, which shows every character whatever the console's code page;
// everything else gets the bytes as they are.
void writeText(std::FILE* stream, std::string_view text);

// The platform's own wait for a key after a fatal message, where it has one
// (the command interpreter's "pause" on Windows), so that a console window
// does not vanish before it can be read. False where there is none or it
// could not be started.
bool runPlatformPause();

}  // namespace docroot::os
