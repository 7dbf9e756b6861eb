// Every byte the tool shows goes out through `say`, and every typed line
// comes in through `askLine`; the process ends only here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "os/file.h"
#include "text/line_reader.h"

namespace docroot {

struct Console {
    LineReader input;
    std::FILE* output = nullptr;
    int inputFd = -1;  // the descriptor behind `input`, -1 for text
};

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FATAL = 1;

void say(Console& console, std::string_view text);

// Shows pending output, then reads one typed line. False at end of input.
bool askLine(Console& console, std::string& line);

// Says why a file failed, on a line after the message about it: two
// spaces, the path, ": " and the tool's reason or else the system's. Nothing
// for a file that does not exist, or where no reason is known.
void sayFileError(Console& console, const os::FileError& error);

// Prints "Fatal Error: " and the message, and why `error`'s file failed;
// waits for a key, exits with 1.
[[noreturn]] void reportFatal(Console& console, std::string_view message, const os::FileError& error = {});

[[noreturn]] void endProcess(Console& console, int status);

// Where an interrupt was held back during the change just done, says so and
// ends with the status it calls for; otherwise interrupts end the process
// at once again. Call once the change's outcome has been told.
void endIfInterrupted(Console& console);

}  // namespace docroot
