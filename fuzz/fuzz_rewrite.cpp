// The configuration rewrite on arbitrary bytes. The input's first line is the
// project's source, the rest the configuration; the rewrite must write
// exactly what the line rules give with every document root known first,
// whether the configuration is read whole or in small pieces, in one pass or
// in the second one it asks for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/rewrite_reference.h"
#include "switching/rewrite.h"
#include "text/text.h"

using namespace docroot;

namespace {

// What the rewrite writes, reading with a reader from `makeReader` once
// more when the first pass asks for it.
template <typename MakeReader>
std::string rewritten(MakeReader makeReader, std::string_view src) {
    HeadRule heads;
    for (int pass = 1;; ++pass) {
        std::string out;
        auto reader = makeReader();
        const bool settled =
            rewriteConfig(reader.get(), [&out](std::string_view text) { out.append(text); }, {src, true, {}}, heads);
        fuzz::check(!reader.get().failed(), "no read error");
        if (settled) {
            return out;
        }
        fuzz::check(pass == 1, "the second pass settles every head");
    }
}

// Holds a reader over the whole text, or over its pieces.
struct WholeReader {
    LineReader reader;
    LineReader& get() { return reader; }
};

struct PiecesReader {
    std::unique_ptr<fuzz::PiecewiseReader> pieces;
    LineReader& get() { return pieces->reader; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto srcEnd = input.find('\n');
    const std::string_view src = input.substr(0, srcEnd);
    const std::string_view config = srcEnd == std::string_view::npos ? std::string_view() : input.substr(srcEnd + 1);
    const std::string expected = testing::referenceRewrite(fuzz::expectedLines(config), src);

    const auto whole = [config] { return WholeReader{readerFromText(std::string(config))}; };
    fuzz::check(rewritten(whole, src) == expected, "whole input rewritten as the rules say");

    if (config.size() <= fuzz::PIECEWISE_LIMIT) {
        const auto pieces = [config] { return PiecesReader{std::make_unique<fuzz::PiecewiseReader>(config)}; };
        fuzz::check(rewritten(pieces, src) == expected, "input in pieces rewritten as the rules say");
    }
    return 0;
}
