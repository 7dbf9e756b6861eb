// The command line: one command from the program's arguments, then the end.
// It never prompts, never pauses and shows no menu.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/context.h"

namespace docroot {

// Takes the first `--data DIR` out of `args`, wherever it stands, and
// returns DIR (one pair of quotes around it removed); nothing where there is
// none. A --data without a folder after it stays, for runCommandLine to
// refuse.
std::optional<std::string> takeDataOption(std::vector<std::string>& args);

// Runs the command that `args` (the arguments after the program's name)
// names, with results on `out` and errors on `err`; returns the exit status
// (app/report.h).
int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const Context& context);

// Each command as the usage line names it ("switch NAME [--dry-run]"), in
// the order of the command table.
std::vector<std::string> commandUsages();

}  // namespace docroot
