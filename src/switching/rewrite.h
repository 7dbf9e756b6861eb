// Pointing a configuration at a project: the line rules of the rewrite.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

struct RewriteRules {
    std::string_view src;  // the project's folder, written quoted so that Apache reads it back exactly
    // Whether the main server's rules apply: every DocumentRoot line at the
    // first column, and the quoted <Directory "..."> heads there that name
    // an old document root. False for an included file.
    bool mainServer = true;
    // The lines (from 1) of the <VirtualHost heads whose blocks follow the
    // project too, indented lines included.
    std::vector<int> virtualHostLines;
};

// Which quoted heads at the first column the main server's rules rewrite:
// those naming one of the file's old document roots (compared with either
// slash, without trailing ones, letters in one case); when none does, every
// one but "cgi-bin" and a cgi-bin folder's. Learnt during a rewrite.
struct HeadRule {
    bool complete = false;  // the roots below are all of the file's
    bool fallback = false;  // no head names an old root
    std::unordered_set<std::string> roots;
    std::string lastRoot;  // the last DocumentRoot's argument at the first column, as written
};

// Copies the configuration line by line with the rules applied; every line
// goes out with the platform's line end. Starts with an empty `heads` and
// learns it; returns false when a head had to be decided before the file
// was known whole (the root it names came later, or none is named): the
// file must then be rewritten once more with the `heads` it left.
bool rewriteConfig(LineReader& in, const TextSink& out, const RewriteRules& rules, HeadRule& heads);

}  // namespace docroot
