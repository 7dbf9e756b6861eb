#include "apache/quoting.h"

namespace docroot {

namespace {

// Either slash, on every platform: a stored Windows path may end in either,
// and no one names a folder on POSIX with a trailing backslash.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isDriveRoot(std::string_view path) {
    return path.size() == 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2]);
}

}  // namespace

std::string apacheQuoted(std::string_view path) {
    while (path.size() > 1 && isSeparator(path.back()) && !isDriveRoot(path)) {
        path.remove_suffix(1);
    }
    std::string quoted = "\"";
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const char next = i + 1 < path.size() ? path[i + 1] : '"';  // the closing quote
        if ((c == '\\' && (next == '\\' || next == '"')) || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace docroot
