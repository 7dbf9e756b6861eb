#include "app/console.h"

#include <cstdlib>

#include "os/terminal.h"

namespace docroot {

void say(Console& console, std::string_view text) { os::writeText(console.output, text); }

bool askLine(Console& console, std::string& line) {
    std::fflush(console.output);
    return readLine(console.input, line);
}

void endProcess(Console& console, int status) {
    std::fflush(console.output);
    std::exit(status);
}

}  // namespace docroot
