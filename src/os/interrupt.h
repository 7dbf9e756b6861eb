// Ctrl-C, Ctrl-Break, a closed console window and the signals that end a
// process (SIGINT, SIGTERM, SIGHUP), held back while the tool changes files
// or restarts the web server, so that neither is left half done.
#pragma once

#include <string>

namespace docroot::os {

// From now on an interrupt is recorded instead of ending the process.
// Holding again while held changes nothing.
void holdInterrupts();

// The interrupt recorded while held, as the exit status it calls for
// (128 + the signal number: 130 for Ctrl-C), or 0 when there was none.
int heldInterrupt();

// Back to the default, where an interrupt ends the process at once; what was
// recorded is forgotten.
void releaseInterrupts();

// A held operation has asked `service` to stop and has not had its start
// answered yet. A console window that closes in this time leaves the process
// only seconds, not the rest of the operation: the platform then asks for the
// start itself.
void startOwed(const std::string& service);
void startAnswered();

}  // namespace docroot::os
