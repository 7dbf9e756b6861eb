// The configuration rewrite on arbitrary bytes. The input's first line is the
// project's source, the rest the configuration; the rewrite must write
// exactly what the line rules give line by line, whether the configuration
// is read whole or in small pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "switching/rewrite.h"
#include "text/text.h"

using namespace docroot;

namespace {

std::string expectedOutput(std::string_view config, std::string_view src) {
    std::string out;
    for (const auto line : fuzz::expectedLines(config)) {
        if (startsWith(line, "DocumentRoot")) {
            out.append("DocumentRoot \"").append(src).append("\"");
        } else if (startsWith(line, "<Directory \"") && line != "<Directory \"cgi-bin\">") {
            out.append("<Directory \"").append(src).append("\">");
        } else {
            out.append(line);
        }
        out.append(LINE_END);
    }
    return out;
}

std::string rewritten(LineReader& in, std::string_view src) {
    std::string out;
    rewriteConfig(in, [&out](std::string_view text) { out.append(text); }, src);
    fuzz::check(!in.failed(), "no read error");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto srcEnd = input.find('\n');
    const std::string_view src = input.substr(0, srcEnd);
    const std::string_view config = srcEnd == std::string_view::npos ? std::string_view() : input.substr(srcEnd + 1);
    const std::string expected = expectedOutput(config, src);

    LineReader whole = readerFromText(std::string(config));
    fuzz::check(rewritten(whole, src) == expected, "whole input rewritten line by line");

    if (config.size() <= fuzz::PIECEWISE_LIMIT) {
        fuzz::PiecewiseReader pieces(config);
        fuzz::check(rewritten(pieces.reader, src) == expected, "input in pieces rewritten line by line");
    }
    return 0;
}
