// The configuration rewrite on arbitrary bytes. The input's first line is the
// project's source, the rest the configuration; the rewrite must write
// exactly what the line rules give line by line, whether the configuration
// is read whole or in small pieces.
#include <sys/mman.h>
#include <unistd.h>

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

// What rewriteConfig writes through an OutputFile, caught in memory: the
// output owns (and closes) a duplicate of a memory file's descriptor.
std::string rewritten(LineReader& in, std::string_view src) {
    const int memory = memfd_create("rewritten", 0);
    fuzz::check(memory >= 0, "memory file");
    OutputFile out;
    out.fd = dup(memory);
    fuzz::check(out.fd >= 0, "duplicate descriptor");
    rewriteConfig(in, out, src);
    fuzz::check(finishOutput(out), "output written");
    fuzz::check(!in.failed, "no read error");

    std::string content(static_cast<std::size_t>(lseek(memory, 0, SEEK_END)), '\0');
    std::size_t at = 0;
    while (at < content.size()) {
        const auto got = pread(memory, content.data() + at, content.size() - at, static_cast<off_t>(at));
        fuzz::check(got > 0, "output read back");
        at += static_cast<std::size_t>(got);
    }
    close(memory);
    return content;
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
