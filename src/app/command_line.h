// The command line: one command from the program's arguments, then the end.
// It never prompts, never pauses and shows no menu.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "os/service_manager.h"
#include "switching/restart.h"

namespace docroot {

// Besides EXIT_DONE (0) and EXIT_FATAL (1, a file error):
inline constexpr int EXIT_USAGE = 2;          // unknown command, wrong arguments, a name naming no one project
inline constexpr int EXIT_REFUSED = 3;        // the server refused the new configuration; nothing applied
inline constexpr int EXIT_NOT_RESTARTED = 4;  // the configuration was applied; the service did not come up
inline constexpr int EXIT_LOCKED = 5;         // another instance kept its lock; nothing changed

// Runs the command that `args` (the arguments after the program's name)
// names, with results on `out` and errors on `err`; returns the exit status.
int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, os::ServiceManager& manager,
                   const RetryClock& clock);

}  // namespace docroot
