// The check that a file is a usable httpd.conf, on arbitrary file content: it
// holds exactly when some line starts "DocumentRoot" and some line starts
// "<Directory".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "config_location/config_location.h"
#include "fuzz_support.h"
#include "text/text.h"

using namespace docroot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::privateDir() + "/httpd.conf";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    fuzz::check(file != nullptr, "configuration file created");
    fuzz::check(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0, "configuration file written");

    bool documentRoot = false;
    bool directory = false;
    for (const auto line : fuzz::expectedLines(std::string_view(reinterpret_cast<const char*>(data), size))) {
        documentRoot = documentRoot || startsWith(line, "DocumentRoot");
        directory = directory || startsWith(line, "<Directory");
    }
    fuzz::check(isValidHttpdConf(path) == (documentRoot && directory), "valid exactly with both kinds of line");
    return 0;
}
