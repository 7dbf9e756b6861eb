// Letter case in names, as people mean it: "Тест" and "тест", "Café" and
// "CAFÉ", "STRASSE" and "straße" are one name. A backend per library:
// utf8proc, or Windows' own functions. Paths compare as file systems do
// instead (see file.h).
#pragma once

#include <string_view>

namespace docroot::os {

// True when two well-formed UTF-8 texts are the same apart from letter case:
// full Unicode case folding, with composed and decomposed letters alike and
// invisible characters (a soft hyphen, a zero-width joiner) left out.
// Turkish dotted and dotless i are letters of their own. Windows' comparison
// parts from folding in a few rare letters (the long s, letters past the
// Basic Multilingual Plane) and in which characters it leaves out.
bool sameTextIgnoringCase(std::string_view one, std::string_view other);

// True when well-formed UTF-8 `text` begins with `beginning`, compared the
// same way; an empty beginning begins every text.
bool beginsIgnoringCase(std::string_view text, std::string_view beginning);

}  // namespace docroot::os
