// Pointing a configuration at a project: the line rules of the rewrite.
#pragma once

#include <string_view>

#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

// Copies the configuration line by line, pointing every DocumentRoot line
// and every quoted <Directory "..."> head (but "cgi-bin") at `src`. Every
// line goes out with the platform's line end.
void rewriteConfig(LineReader& in, const TextSink& out, std::string_view src);

}  // namespace docroot
