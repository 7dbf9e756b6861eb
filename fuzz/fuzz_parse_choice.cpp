// The menu's number parse against what it stands in for, `stream >> int` in
// the classic locale: the same numbers accepted, the same values read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "text/text.h"

using namespace docroot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int streamed = 0;
    const bool read = static_cast<bool>(stream >> streamed);

    const auto parsed = parseChoice(text);
    fuzz::check(parsed.has_value() == read, "accepted exactly when the stream reads a number");
    fuzz::check(!read || *parsed == streamed, "the value the stream reads");
    return 0;
}
