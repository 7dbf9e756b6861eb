// Reading an Apache configuration the way the server reads it: its lines,
// continuations, comments, quoting, sections, definitions and the files it
// includes. The reader streams: a file of any size is read in a buffer of
// fixed size, and a copy of a file can be made on the way, with some
// directives' lines replaced.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apache/config_paths.h"
#include "apache/server_answer.h"
#include "os/file.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

// A section the directive stands in, such as <VirtualHost *:80>.
struct ConfigSection {
    std::string name;                    // in lower case, without '<': "virtualhost", "directory", "ifmodule"
    std::vector<std::string> arguments;  // read as for a directive, up to the last '>'
    std::size_t file = 0;                // see ConfigDirective
    int firstLine = 0;
    int lastLine = 0;
};

enum class DirectiveKind { Plain, SectionHead, SectionEnd };

// One directive, as the server reads it after joining its continued lines.
struct ConfigDirective {
    DirectiveKind kind = DirectiveKind::Plain;
    // In lower case; a section's without '<', '</' and '>' ("directory").
    std::string_view name;
    // Quotes and escapes taken off as the server takes them, each ${NAME}
    // replaced by its definition first (an undefined one stays as written).
    std::span<const std::string> arguments;
    std::size_t file = 0;  // its index among configFiles()
    // Its physical lines, from 1: the server names the last in its messages
    // and dumps (the first differs only for a line continued with '\').
    int firstLine = 0;
    int lastLine = 0;
    // Those lines as they stand in the file, each with its own line end.
    std::string_view lines;
    // The sections around it that the reading follows, outermost first,
    // across included files; for a section's end, without the section it
    // ends. An end closes the innermost section of its name and those
    // inside it (the server would refuse such a file); an end without a
    // section is passed over.
    std::span<const ConfigSection> sections;
    // The ServerRoot in force: relative paths are taken from it.
    std::string_view serverRoot;
};

// Called for each directive the reader was asked for. To replace the
// directive's lines in the copy being made of its file, it puts the new
// bytes into `replacement` and returns true.
using ConfigVisitor = std::function<bool(const ConfigDirective& directive, std::string& replacement)>;

struct ConfigReadOptions {
    // Plain directives to hand on, by lower-case name ("documentroot").
    std::vector<std::string_view> directives;
    // The sections to follow, by lower-case name without '<'
    // ("virtualhost"): their heads and ends are handed on, and a directive's
    // `sections` lists those around it. Other sections pass unseen.
    std::vector<std::string_view> sections;
    // Sections whose heads alone are handed on ("directory").
    std::vector<std::string_view> heads;
    // The server's answer about this configuration, or none: with it, every
    // file of its include tree is read where it is included (inside the
    // sections around the Include, after the definitions before it), its
    // ServerRoot and definitions hold from the start. Without it, the main
    // file alone is read, with the definitions and ServerRoot it makes.
    const ServerAnswer* answer = nullptr;
    // Where the copy of a file goes, by the file's index: asked for when the
    // visitor first replaces a directive of the file, which the copy then
    // receives whole: the bytes before that directive as they are (read
    // once more from the file: a copy needs the files on disk), each
    // replacement, every other byte. Null for a file only read. Without the
    // function nothing is copied.
    std::function<const TextSink*(std::size_t file)> copyTo;
    // Where given, the reading ends (as one read whole) as soon as it is
    // true after a directive was handed on: the visitor sets it once it
    // has what it looked for.
    const bool* stop = nullptr;
};

struct ConfigReadOutcome {
    bool read = false;  // false: a file could not be read, or included too deep
    os::FileError error;
};

// The files a reading covers, by index: the main file first (as `mainPath`
// names it), then, with an answer, each file of its include tree in the
// server's order, relative ones taken from its ServerRoot.
std::vector<std::string> configFiles(const std::string& mainPath, const ServerAnswer* answer);

// Reads the configuration whose main file is `mainPath`.
ConfigReadOutcome readConfig(const std::string& mainPath, const ConfigReadOptions& options,
                             const ConfigVisitor& visitor);
// The same with the main file already open in `main` (the included files
// are opened by their paths).
ConfigReadOutcome readConfig(LineReader& main, const std::string& mainPath, const ConfigReadOptions& options,
                             const ConfigVisitor& visitor);

// Whether a directive stands inside a <VirtualHost> section; the innermost
// one, or null.
const ConfigSection* enclosingHost(std::span<const ConfigSection> sections);

}  // namespace docroot
