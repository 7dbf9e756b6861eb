#include "app/console.h"

#include <cstdlib>

#include "app/messages.h"
#include "os/console.h"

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

void reportFatal(Console& console, std::string_view message) {
    say(console, messages::FATAL);
    say(console, message);
    say(console, "\n");
    pauseAfterFatal(console);
    endProcess(console, EXIT_FATAL);
}

void endProcess(Console& console, int status) {
    std::fflush(console.output);
    std::exit(status);
}

}  // namespace docroot
