// The build passes Unix paths; under Wine the drive Z: is the Unix root.
#pragma once

#include <algorithm>
#include <string>

namespace docroot::testing {

inline std::string windowsPath(std::string path) {
    if (path.starts_with('/')) {
        path.insert(0, "Z:");
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace docroot::testing
