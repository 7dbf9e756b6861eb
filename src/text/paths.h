// Paths: each rule the tool has for them, in one place. What differs by
// platform comes from src/os.
#pragma once

#include <string>
#include <string_view>

#include "os/process.h"

namespace docroot {

// The characters that separate the folders of `convention`'s paths: either
// slash for Windows, '/' elsewhere.
std::string_view pathSeparators(os::ProgramConvention convention = os::PROGRAM_CONVENTION);

// The folder that holds `path`: what comes before its last separator (of
// `convention`'s paths: either slash for Windows, '/' elsewhere), trailing
// separators ignored. A root keeps its separator ("/" of "/etc", "C:\" of
// "C:\wamp", "\\nas\web\" of "\\nas\web\shop"); a root itself, and a path
// without a separator, have none: "".
std::string parentFolder(std::string_view path, os::ProgramConvention convention = os::PROGRAM_CONVENTION);

// `name` inside `folder`, joined with the separator of `convention`'s paths
// unless `folder` ends in one; `name` alone inside "".
std::string inFolder(std::string_view folder, std::string_view name,
                     os::ProgramConvention convention = os::PROGRAM_CONVENTION);

// The platform's rule: whether `path` names the same file whatever the
// current folder is ("/srv"; on Windows "C:\x" or "\\nas\web", not "\x"
// nor "C:x").
bool isAbsolutePath(std::string_view path);

// Apache's rule for the paths of its configuration and command line: whether
// the server takes `path` as it stands rather than under its ServerRoot. It
// does for one that begins with a separator or a drive ("/srv", "\x",
// "C:x"). Windows' form on every platform: the configurations the tool reads
// hold Windows paths also where it runs elsewhere, and a POSIX path that
// the server takes as it stands begins with '/'.
bool isServerAbsolute(std::string_view path);

// True when two paths name the same folder as the user wrote them: `\` and
// `/` count alike, trailing separators are ignored, ASCII letters compare
// without case (Windows paths, as httpd.conf and the project file hold them,
// also where the tool runs elsewhere) and every other letter as the
// platform's file systems compare them (os::fileNameCaseKey).
bool samePath(std::string_view one, std::string_view other);

// True when two paths, neither empty, name the same file: as written (see
// samePath), or on disk (a link, another spelling of the same folder).
bool sameFileAnyway(const std::string& one, const std::string& other);

// The form in which samePath compares a path: `/` for `\`, no trailing
// separator, ASCII letters in lower case, other letters as the file system
// compares them. Written into `key`, whose room is reused.
void pathKeyInto(std::string_view path, std::string& key);
std::string pathKey(std::string_view path);

// A path as the user is shown it: with the platform's own separators, so
// `\` on Windows (also in a path the server wrote with `/`); elsewhere as it
// is.
std::string shownPath(std::string_view path);

}  // namespace docroot
