// Apache's words, as the tool reads and writes its configuration: the names
// of the directives and sections the tool looks at, its white space, and its
// quoting, read and written.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace docroot {

// Directives and sections by the name the reader gives them: in lower case,
// a section's without '<' ('</') and '>'. The server takes them in any case.
inline constexpr std::string_view DOCUMENT_ROOT = "documentroot";
inline constexpr std::string_view SERVER_NAME = "servername";
inline constexpr std::string_view SERVER_ALIAS = "serveralias";
inline constexpr std::string_view LISTEN = "listen";
inline constexpr std::string_view INCLUDE = "include";
inline constexpr std::string_view INCLUDE_OPTIONAL = "includeoptional";
inline constexpr std::string_view ERROR_LOG = "errorlog";
inline constexpr std::string_view SERVER_ROOT = "serverroot";
inline constexpr std::string_view DEFINE = "define";
inline constexpr std::string_view UNDEFINE = "undefine";
inline constexpr std::string_view VIRTUAL_HOST = "virtualhost";
inline constexpr std::string_view DIRECTORY = "directory";
inline constexpr std::string_view USE = "use";
// The rights a <Directory> section gives, and a host's TLS.
inline constexpr std::string_view OPTIONS = "options";
inline constexpr std::string_view ALLOW_OVERRIDE = "allowoverride";
inline constexpr std::string_view REQUIRE = "require";
inline constexpr std::string_view SSL_ENGINE = "sslengine";
// The sections whose content the server may leave out, which the reader
// passes through without deciding.
inline constexpr std::string_view CONDITIONAL_SECTIONS[] = {"ifmodule", "ifdefine",    "ifversion",
                                                            "iffile",   "ifdirective", "ifsection"};
// The first argument of a <Directory ~ REGEX> head: a pattern, no path.
inline constexpr std::string_view REGULAR_EXPRESSION = "~";

// The server's white space between words (C's isspace).
inline constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";
// Looked up: the reader asks it of many bytes.
inline constexpr std::array<bool, 256> WHITE_SPACE_TABLE = [] {
    std::array<bool, 256> table{};
    for (const char c : WHITE_SPACE) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();
inline bool isWhiteSpace(char c) { return WHITE_SPACE_TABLE[static_cast<unsigned char>(c)]; }
// The white space inside a line, the line end's CR and LF apart: what an
// indentation is made of.
bool isBlankInLine(char c);

// The characters that open a quoted word (and close it again), and the one
// that begins a use of a definition, "${NAME}".
inline constexpr std::string_view QUOTES = "\"'";
inline constexpr char DEFINITION_MARK = '$';

// Takes the next word off `text` as the server does: a quoted one up to its
// closing quote, where a backslash before another backslash or before that
// quote stands for the character after it; an unquoted one up to white
// space, where a backslash before another backslash does the same. False
// when no word is left.
bool takeWord(std::string_view& text, std::string& word);

// The definitions in force (Define, and -D on the server's command line).
using Definitions = std::map<std::string, std::string, std::less<>>;

// `text` with each ${NAME} that has a definition replaced by it, as the
// server does to a whole line before it splits it into words; into `out`.
void resolveDefinitions(std::string_view text, const Definitions& defines, std::string& out);

// `path` in double quotes, written so that the server reads back exactly
// that path: the one quoting the tool writes, for a DocumentRoot, a
// <Directory> head and an Include alike. Inside quotes the server takes a
// backslash before another backslash or before a quote as an escape: such a
// backslash is doubled, and a quote in the path is escaped. Trailing slashes
// and backslashes are dropped, but for the one of a root ("/", "C:\"),
// whose meaning would change without it.
std::string apacheQuoted(std::string_view path);

// The line (without its end) that includes the file at `path`:
// `Include "PATH"`, quoted as apacheQuoted quotes.
std::string includeDirective(std::string_view path);

}  // namespace docroot
