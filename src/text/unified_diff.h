// The difference between two versions of a text file as a unified diff,
// the form `diff -u` and version control show: what a dry run prints.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

// Lines of context around each change.
inline constexpr std::size_t DIFF_CONTEXT = 3;
// How far ahead the two texts are searched for the point where they agree
// again after a change; a change longer than this shows as a longer one.
inline constexpr std::size_t DIFF_WINDOW = 200;

// Writes the diff of `before` and `after` (read line by line, so that files
// of any size take little memory) to `out`, headed by `oldName` and
// `newName`; nothing when the two hold the same lines. Line ends are not
// shown. False when either reader failed.
bool unifiedDiff(LineReader& before, LineReader& after, std::string_view oldName, std::string_view newName,
                 const TextSink& out);

}  // namespace docroot
