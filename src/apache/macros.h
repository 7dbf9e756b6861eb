// Virtual hosts that mod_macro makes: `<Macro NAME $a $b>` ... `</Macro>`
// defines a block of lines, and `Use NAME x y` puts them in its place with
// each parameter replaced by its argument. The server names such a host by
// where the macro was defined and used; the tool tells it by its Use line,
// and follows the project there only where the host's DocumentRoot is one
// of the Use line's arguments, unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "apache/server_answer.h"
#include "os/file.h"

namespace docroot {

// Where a host made by a macro comes from, as the server names its file:
// `macro 'vhost' (defined on line 10 of "/c/httpd.conf") used on line 16
// of "/c/httpd.conf"`.
struct MacroUse {
    std::string name;  // as the server names it, in lower case
    std::string definedIn;
    int definedAt = 0;  // the line of its <Macro head
    std::string usedIn;
    int usedAt = 0;  // the line of the Use
};

std::optional<MacroUse> parseMacroUse(std::string_view serverFile);

// The host's file as the server names it, with the files of a macro's
// definition and Use given by `file` (a file the server was given in the
// place of the user's, told as the user's); any other name as it is.
template <typename MapFile>
std::string withMacroFiles(const std::string& serverFile, MapFile&& file);

// The name the server gives a host a macro makes.
std::string macroSource(const MacroUse& use);

// Why a host a macro makes cannot follow the project.
enum class MacroRootFault {
    None,
    Unreadable,    // the definition or the Use could not be read (`error` says why)
    NotFound,      // the definition, the Use or the host is not where the server says
    BuiltInMacro,  // the host's DocumentRoot is written inside the macro, not an argument of the Use
    ContinuedUse,  // the Use is continued over several lines
};

// A host's DocumentRoot as a Use of a macro makes it.
struct MacroRoot {
    MacroRootFault fault = MacroRootFault::None;
    os::FileError error;
    // The root, made absolute under `serverRoot`; none where the host has no
    // DocumentRoot of its own (it has the main server's).
    std::optional<std::string> root;
    // The argument of the Use (from 0) that is the whole DocumentRoot.
    std::optional<std::size_t> argument;
    std::string useLine;  // the Use line as written, without its end
};

// Expands the Use of `use` and finds the DocumentRoot of the <VirtualHost>
// at line `hostLine` of the expansion (from 1, as the server counts),
// with the server's definitions and ServerRoot from `answer`.
MacroRoot macroHostRoot(const MacroUse& use, int hostLine, const ServerAnswer& answer);

// The Use line `lines` (one physical line, its end kept) with its argument
// `argument` (from 0) replaced by `quoted`; every other byte as written.
std::string useLineWithArgument(std::string_view lines, std::size_t argument, std::string_view quoted);

template <typename MapFile>
std::string withMacroFiles(const std::string& serverFile, MapFile&& file) {
    std::optional<MacroUse> use = parseMacroUse(serverFile);
    if (!use) {
        return serverFile;
    }
    use->definedIn = file(use->definedIn);
    use->usedIn = file(use->usedIn);
    return macroSource(*use);
}

}  // namespace docroot
