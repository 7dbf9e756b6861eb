// A path as an argument of an Apache configuration directive.
#pragma once

#include <string>
#include <string_view>

namespace docroot {

// `path` in double quotes, written so that Apache reads back exactly that
// path. Inside quotes Apache takes a backslash before another backslash or
// before a quote as an escape: such a backslash is doubled, and a quote in
// the path is escaped. Trailing slashes and backslashes are dropped, but for
// the one of a root ("/", "C:\"), whose meaning would change without it.
std::string apacheQuoted(std::string_view path);

}  // namespace docroot
