// A plain version of the main server's rewrite rules, line by line and
// with every document root known first, for tests of the rewrite that
// copies large runs of lines at once and learns the roots on the way. (The
// path is quoted as the switch quotes it: that has its own tests.)
#pragma once

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apache/quoting.h"
#include "text/text.h"

namespace docroot::testing {

// A path as heads and roots are compared: '\' read as '/', no trailing
// '/', lower case.
inline std::string referenceKey(std::string_view path) {
    std::string key;
    for (const char c : path) {
        key += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
    return key;
}

// The path after "DocumentRoot": quoted, or up to a blank.
inline std::string referenceRoot(std::string_view line) {
    std::string rest(line.substr(std::string_view("DocumentRoot").size()));
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of(" \t")));
    if (!rest.empty() && rest[0] == '"') {
        return rest.substr(1, rest.find('"', 1) == std::string::npos ? std::string::npos : rest.find('"', 1) - 1);
    }
    return rest.substr(0, rest.find_first_of(" \t"));
}

// The path between the quotes of `<Directory "...`.
inline std::string referenceHeadPath(std::string_view line) {
    const std::string rest(line.substr(std::string_view("<Directory \"").size()));
    return rest.substr(0, rest.find('"'));
}

inline std::string referenceRewrite(const std::vector<std::string_view>& lines, std::string_view src) {
    std::set<std::string> roots;
    for (const auto line : lines) {
        if (startsWith(line, "DocumentRoot")) {
            roots.insert(referenceKey(referenceRoot(line)));
        }
    }
    const auto isHead = [](std::string_view line) {
        return startsWith(line, "<Directory \"") && line != "<Directory \"cgi-bin\">";
    };
    const bool someHeadNamesARoot = std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
        return isHead(line) && roots.count(referenceKey(referenceHeadPath(line))) > 0;
    });
    std::string out;
    for (const auto line : lines) {
        bool head = false;
        if (isHead(line)) {
            const std::string key = referenceKey(referenceHeadPath(line));
            const std::string last = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
            head = someHeadNamesARoot ? roots.count(key) > 0 : last != "cgi-bin";
        }
        if (startsWith(line, "DocumentRoot")) {
            out.append("DocumentRoot ").append(apacheQuoted(src));
        } else if (head) {
            out.append("<Directory ").append(apacheQuoted(src)).append(">");
        } else {
            out.append(line);
        }
        out.append(LINE_END);
    }
    return out;
}

}  // namespace docroot::testing
