// The console: what differs between a Windows console window and a POSIX
// terminal.
#pragma once

namespace docroot::os {

bool isTerminal(int fd);

// The platform's own wait for a key after a fatal message, where it has one
// (the command interpreter's "pause" on Windows), so that a console window
// does not vanish before it can be read. False where there is none.
bool runPlatformPause();

}  // namespace docroot::os
