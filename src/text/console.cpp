#include "text/console.h"

#include <cstdlib>

#include "text/platform.h"

namespace docroot {

void say(Console& console, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), console.output);
}

bool askLine(Console& console, std::string& line) {
    std::fflush(console.output);
    return readLine(console.input, line);
}

void reportFatal(Console& console, std::string_view message) {
    say(console, "Fatal Error: ");
    say(console, message);
    say(console, "\n");
    std::fflush(console.output);
    platform::pauseAfterFatal(console);
    endProcess(console, 1);
}

void endProcess(Console& console, int status) {
    std::fflush(console.output);
    std::exit(status);
}

}  // namespace docroot
