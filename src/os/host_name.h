// Host names in any script: which characters of a name a host name keeps,
// and a label's ASCII form by IDNA. A backend per library: libidn2 (with
// utf8proc's character classes), or Windows' own functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace docroot::os {

// Whether the character `code`, beyond ASCII, is a letter, a mark that goes
// with one, or a digit: what a host name keeps of a name.
bool isNameCharacter(char32_t code);

// The ASCII form of one label of a host name, given in UTF-8 and without a
// dot, by IDNA 2008 with the mapping of UTS #46 (letters in lower case,
// composed): "café" is "xn--caf-dma". Nothing where IDNA refuses the label.
std::optional<std::string> labelToAscii(std::string_view label);

}  // namespace docroot::os
