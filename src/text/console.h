// Every byte the tool shows goes out through `say`, and every typed line
// comes in through `askLine`.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "text/line_reader.h"

namespace docroot {

struct Console {
    LineReader input;
    std::FILE* output = nullptr;
};

void say(Console& console, std::string_view text);

// Shows pending output, then reads one typed line. False at end of input.
bool askLine(Console& console, std::string& line);

// Prints "Fatal Error: " and the message, waits for a key, exits with 1.
[[noreturn]] void reportFatal(Console& console, std::string_view message);

[[noreturn]] void endProcess(Console& console, int status);

}  // namespace docroot
