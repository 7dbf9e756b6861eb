// The user's console: every byte the tool shows goes out through `say`, and
// every typed line comes in through `askLine`; the process ends only here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "text/line_reader.h"

namespace docroot {

struct Console {
    LineReader input;
    std::FILE* output = nullptr;
    int inputFd = -1;  // the descriptor behind `input`, -1 for text
};

void say(Console& console, std::string_view text);

// Shows pending output, then reads one typed line. False at end of input.
bool askLine(Console& console, std::string& line);

[[noreturn]] void endProcess(Console& console, int status);

}  // namespace docroot
