#include "app/console.h"

#include <cstdlib>

#include "app/messages.h"
#include "os/terminal.h"
#include "os/interrupt.h"

namespace docroot {

namespace {

// So that a console window does not vanish before the message can be read.
// Only a person at a terminal needs the wait; scripts are not held up.
void pauseAfterFatal(Console& console) {
    std::fflush(console.output);
    if (os::runPlatformPause() || console.inputFd < 0 || !os::isTerminal(console.inputFd)) {
        return;
    }
    say(console, messages::PRESS_ENTER);
    std::string ignored;
    askLine(console, ignored);
}

}  // namespace

void say(Console& console, std::string_view text) { os::writeText(console.output, text); }

bool askLine(Console& console, std::string& line) {
    std::fflush(console.output);
    return readLine(console.input, line);
}

void sayFileError(Console& console, const os::FileError& error) {
    if (error.path.empty() || os::isNotFound(error.code) || (error.reason.empty() && error.code == 0)) {
        return;
    }
    std::string line = "  ";
    line.append(error.path).append(": ");
    line.append(error.reason.empty() ? os::describeError(error.code) : error.reason).append("\n");
    say(console, line);
}

void reportFatal(Console& console, std::string_view message, const os::FileError& error) {
    say(console, messages::FATAL);
    say(console, message);
    say(console, "\n");
    sayFileError(console, error);
    // Whoever pressed Ctrl-C during the change is not kept waiting for a key.
    endIfInterrupted(console);
    pauseAfterFatal(console);
    endProcess(console, EXIT_FATAL);
}

void endProcess(Console& console, int status) {
    std::fflush(console.output);
    std::exit(status);
}

void endIfInterrupted(Console& console) {
    if (const int status = os::heldInterrupt(); status != 0) {
        say(console, messages::INTERRUPTED);
        endProcess(console, status);
    }
    os::releaseInterrupts();
}

}  // namespace docroot
