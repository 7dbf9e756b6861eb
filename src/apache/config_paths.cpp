#include "apache/config_paths.h"

namespace docroot {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Appends the root of `path` to `out`, with '/' for its separator: "//" of
// a network path, a drive ("C:" or "C:/"), "/"; returns where the rest of
// `path` begins.
std::size_t appendRoot(std::string_view path, std::string& out) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        out.append("//");
        return 2;
    }
    std::size_t at = 0;
    if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') {
        out.append(path.substr(0, 2));
        at = 2;
    }
    if (at < path.size() && isSeparator(path[at])) {
        out.push_back('/');
        ++at;
    }
    return at;
}

// Appends a segment to the cleaned path `out`, whose root takes its first
// `root` characters: "." is left out, ".." takes the last segment back
// (above an absolute root is that root).
void appendSegment(std::string_view segment, std::size_t root, std::string& out) {
    if (segment.empty() || segment == ".") {
        return;
    }
    if (segment == "..") {
        // The last segment kept begins after the last '/' past the root.
        const auto slash = out.rfind('/');
        const std::size_t last = slash == std::string::npos || slash < root ? root : slash + 1;
        if (out.size() > root && out.compare(last, std::string::npos, "..") != 0) {
            out.resize(last > root ? last - 1 : root);
            return;
        }
        if (root > 0 && out[root - 1] == '/') {
            return;
        }
    }
    if (out.size() > root) {
        out.push_back('/');
    }
    out.append(segment);
}

// Appends the cleaned form of `path` to `out`, with '/' for separators.
void cleanInto(std::string_view path, std::string& out) {
    std::size_t at = appendRoot(path, out);
    const std::size_t root = out.size();
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        appendSegment(path.substr(at, end - at), root, out);
        at = end + 1;
    }
}

// Whether cleaning would leave `path` as it is but for a trailing
// separator: absolute, with no doubled separator, "." or "..".
bool isClean(std::string_view path) {
    std::size_t at = 0;
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) {
        at = 2;
    } else if (path.empty() || !isSeparator(path[0]) || (path.size() > 1 && isSeparator(path[1]))) {
        return false;
    }
    for (; at + 1 < path.size(); ++at) {
        if (isSeparator(path[at]) && (isSeparator(path[at + 1]) || path[at + 1] == '.')) {
            return false;
        }
    }
    return true;
}

}  // namespace

void configPathInto(std::string_view serverRoot, std::string_view path, std::string& out) {
    if (isServerAbsolute(path) || serverRoot.empty()) {
        out.assign(path);
        return;
    }
    out.assign(serverRoot);
    if (!isSeparator(out.back())) {
        out.push_back('/');
    }
    out.append(path);
}

std::string configPath(std::string_view serverRoot, std::string_view path) {
    std::string absolute;
    configPathInto(serverRoot, path, absolute);
    return absolute;
}

void configPathKeyInto(std::string_view serverRoot, std::string_view path, std::string& key, std::string& room) {
    if (isClean(path)) {
        pathKeyInto(path, key);
        return;
    }
    room.clear();
    if (isServerAbsolute(path) || serverRoot.empty()) {
        cleanInto(path, room);
    } else {
        key.assign(serverRoot).append("/").append(path);
        cleanInto(key, room);
    }
    pathKeyInto(room, key);
}

std::string configPathKey(std::string_view serverRoot, std::string_view path) {
    std::string key;
    std::string room;
    configPathKeyInto(serverRoot, path, key, room);
    return key;
}

bool sameConfigPath(std::string_view serverRoot, std::string_view one, std::string_view other) {
    return configPathKey(serverRoot, one) == configPathKey(serverRoot, other);
}

std::string underServerRoot(const std::string& root, std::string_view relative, os::ProgramConvention convention) {
    if (root.empty()) {
        return "";
    }
    const bool posix = convention == os::ProgramConvention::Posix;
    const bool onlySlashes = root.find('\\') == std::string::npos && root.find('/') != std::string::npos;
    const char separator = posix || onlySlashes ? '/' : '\\';
    std::string path = root;
    if (pathSeparators(convention).find(path.back()) == std::string_view::npos) {
        path += separator;
    }
    for (const char c : relative) {
        path += !posix && isSeparator(c) ? separator : c;
    }
    return path;
}

}  // namespace docroot
