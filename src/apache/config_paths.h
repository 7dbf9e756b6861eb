// The paths of a configuration as the server takes them: a relative one
// from its ServerRoot, cleaned, and compared as the tool compares paths
// (text/paths.h, which also holds Apache's rule for an absolute one).
#pragma once

#include <string>
#include <string_view>

#include "os/process.h"
#include "text/paths.h"

namespace docroot {

// A path from the configuration as the server takes it: a relative one
// from `serverRoot` (as it stands where that is empty), the separators as
// written.
std::string configPath(std::string_view serverRoot, std::string_view path);
// The same into `out`, which keeps its room.
void configPathInto(std::string_view serverRoot, std::string_view path, std::string& out);

// Whether two paths from the configuration name the same folder: taken
// from `serverRoot` as above, then cleaned (separators of either kind
// collapsed, but the two of a network path; "." left out and ".." taken
// back), then compared as samePath compares.
bool sameConfigPath(std::string_view serverRoot, std::string_view one, std::string_view other);

// The key under which sameConfigPath compares `path`.
std::string configPathKey(std::string_view serverRoot, std::string_view path);
// The same into `key`, with `room` for the work: the two keep their room.
void configPathKeyInto(std::string_view serverRoot, std::string_view path, std::string& key, std::string& room);

// `relative` under the server root `root`, as the server takes a relative
// path of its command line (-f) or of ErrorLog; for Windows in the
// separators the root is written with (backslashes unless it has only
// slashes). Empty where the root is.
std::string underServerRoot(const std::string& root, std::string_view relative,
                            os::ProgramConvention convention = os::PROGRAM_CONVENTION);

}  // namespace docroot
