/*
 * Treats paths as text: finds their root, cuts and joins them, and compares them. Cutting relies
 * on rootLength, so that a root is never shortened. Comparison goes through pathKeyInto, and two
 * paths are the same when their keys are equal byte for byte; sameFileAnyway asks the system about
 * the files only when the keys differ.
 */
#include "text/paths.h"

#include <algorithm>

#include "os/file.h"
#include "text/text.h"

namespace docroot {

namespace {

using Convention = os::ProgramConvention;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// How many characters of `path` its root takes, its separator included:
// "/", and for Windows "\", "C:\" and a share's "\\nas\web\"; 0 for a path
// without one.
std::size_t rootLength(std::string_view path, Convention convention) {
    if (convention == Convention::Posix) {
        return path.starts_with('/') ? 1 : 0;
    }
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) {
        return 3;
    }
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // In "\\nas\web\shop" the server ends at index 5 and the share at 9, so the root is 10
        // characters. Without a separator after the share, the whole path is root.
        const auto server = path.find_first_of("\\/", 2);
        const auto share = server == std::string_view::npos ? server : path.find_first_of("\\/", server + 1);
        return share == std::string_view::npos ? path.size() : share + 1;
    }
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string_view pathSeparators(Convention convention) { return convention == Convention::Windows ? "\\/" : "/"; }

std::string parentFolder(std::string_view path, Convention convention) {
    const std::string_view separators = pathSeparators(convention);
    const std::size_t root = rootLength(path, convention);
    // Stops at the root, so "/" and "C:\" keep the separator that is part of them.
    while (path.size() > root && separators.find(path.back()) != std::string_view::npos) {
        path.remove_suffix(1);
    }
    const auto end = path.find_last_of(separators);
    if (end == std::string_view::npos || path.size() == root) {
        return {};
    }
    // For "C:\wamp" the last separator is at 2 but the root takes 3, so the larger value keeps
    // "C:\". For "/srv/www" it is at 4, which gives "/srv".
    return std::string(path.substr(0, std::max(end, root)));
}

std::string inFolder(std::string_view folder, std::string_view name, Convention convention) {
    std::string path(folder);
    if (!path.empty() && pathSeparators(convention).find(path.back()) == std::string_view::npos) {
        path += pathSeparators(convention).front();
    }
    return path.append(name);
}

bool isAbsolutePath(std::string_view path) { return os::isAbsolutePath(path); }

bool isServerAbsolute(std::string_view path) {
    return (!path.empty() && isSeparator(path.front())) || (path.size() >= 2 && isLetter(path[0]) && path[1] == ':');
}

void pathKeyInto(std::string_view path, std::string& key) {
    // Keys are taken of lines of configurations of any size: ASCII, by far
    // the most common, takes one pass.
    key.resize(path.size());
    // Gathers the bits of every byte, so one test after the loop tells whether any byte was
    // outside ASCII.
    unsigned char bytes = 0;
    char* out = key.data();
    for (std::size_t i = 0; i < path.size(); ++i) {
        bytes |= static_cast<unsigned char>(path[i]);
        out[i] = path[i] == '\\' ? '/' : lowerAscii(path[i]);
    }
    // A path that is not valid UTF-8 keeps the key of the first pass.
    if ((bytes & 0x80) != 0 && isValidUtf8(path)) {
        key.assign(os::fileNameCaseKey(path));
        // The assignment replaced the first pass, so separators and ASCII case are settled again.
        for (char& c : key) {
            c = c == '\\' ? '/' : lowerAscii(c);
        }
    }
    // One character is kept so that "/" does not become an empty key. "C:\WAMP\" ends as
    // "c:/wamp", and "C:\" as "c:".
    while (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
}

std::string pathKey(std::string_view path) {
    std::string key;
    pathKeyInto(path, key);
    return key;
}

bool samePath(std::string_view one, std::string_view other) { return pathKey(one) == pathKey(other); }

bool sameFileAnyway(const std::string& one, const std::string& other) {
    // Two empty paths have equal keys, so they must be ruled out first.
    return !one.empty() && !other.empty() && (samePath(one, other) || os::sameFile(one, other));
}

std::string shownPath(std::string_view path) {
    // The first of the platform's separators is its own.
    const std::string_view separators = os::PATH_SEPARATORS;
    std::string shown(path);
    for (char& c : shown) {
        if (separators.find(c) != std::string_view::npos) {
            c = separators.front();
        }
    }
    return shown;
}

}  // namespace docroot
