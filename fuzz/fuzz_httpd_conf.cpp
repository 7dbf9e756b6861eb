// The check that a file is a usable httpd.conf, on arbitrary file content: it
// stops reading at the first DocumentRoot of the main server, and must
// agree with the view of the whole file, which reads every line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apache/config_view.h"
#include "config_location/config_location.h"
#include "fuzz_support.h"

using namespace docroot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::privateDir() + "/httpd.conf";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    fuzz::check(file != nullptr, "configuration file created");
    fuzz::check(std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0, "configuration file written");

    const ConfigViewOutcome whole = readConfigView(path, nullptr);
    fuzz::check(whole.read.read, "the whole file read");
    fuzz::check(isValidHttpdConf(path) == whole.view.mainDocumentRoot.has_value(),
                "valid exactly where the whole file has a DocumentRoot of the main server");
    return 0;
}
