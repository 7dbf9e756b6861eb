// The configuration rewrite on arbitrary bytes. The input's first line is the
// project's folder, the rest httpd.conf; the rewrite must write exactly what
// the plain version of the rules gives with every fact known first, whether
// the file is read whole or in small pieces, in one reading or in the second
// one it makes where it decided too early.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/rewrite_reference.h"
#include "switching/rewrite.h"

using namespace docroot;

namespace {

// What the rewrite makes of the file at `path`, its main file read through
// `open` where given.
std::string rewritten(const std::string& path, std::string_view original, std::string_view project,
                      const std::function<LineReader&()>& open) {
    std::string copy;
    const TextSink sink = [&copy](std::string_view text) { copy.append(text); };
    const auto rewrite = rewriteConfiguration(
        path, nullptr, project,
        [&](std::size_t) {
            copy.clear();
            return &sink;
        },
        open);
    fuzz::check(rewrite.read.read, "the file is read");
    return rewrite.files.empty() ? std::string(original) : copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto projectEnd = input.find('\n');
    const std::string_view project = input.substr(0, projectEnd);
    const std::string_view config =
        projectEnd == std::string_view::npos ? std::string_view() : input.substr(projectEnd + 1);
    const std::string expected = testing::referenceRewrite(config, project);

    const std::string path = fuzz::privateDir() + "/httpd.conf";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        fuzz::check(file != nullptr && std::fwrite(config.data(), 1, config.size(), file) == config.size() &&
                        std::fclose(file) == 0,
                    "the input written to a file");
    }
    fuzz::check(rewritten(path, config, project, {}) == expected, "the file rewritten as the rules say");

    if (config.size() <= fuzz::PIECEWISE_LIMIT) {
        std::unique_ptr<fuzz::PiecewiseReader> pieces;
        const auto inPieces = [&]() -> LineReader& {
            pieces.reset();
            pieces = std::make_unique<fuzz::PiecewiseReader>(config);
            return pieces->reader;
        };
        fuzz::check(rewritten(path, config, project, inPieces) == expected,
                    "the file in pieces rewritten as the rules say");
    }
    return 0;
}
