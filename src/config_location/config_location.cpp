#include "config_location/config_location.h"

#include "files/atomic_file.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

namespace {
constexpr std::string_view CONF_NAME = "httpd.conf";
constexpr std::size_t MIN_PATH_LENGTH = 12;
}  // namespace

LocationCheckOutcome checkHttpdConf(const std::string& path) {
    // Letter case as the file system takes it: on Windows "HTTPD.CONF" opens httpd.conf.
    if (path.size() < MIN_PATH_LENGTH ||
        !os::sameFileName(std::string_view(path).substr(path.size() - CONF_NAME.size()), CONF_NAME)) {
        return {LocationCheck::BadName, {}};
    }
    LineReader reader;
    os::ErrorCode error = 0;
    if (!openLineReader(reader, path, &error)) {
        return {LocationCheck::Unreadable, {path, error}};
    }
    bool documentRoot = false;
    bool directory = false;
    std::string_view line;
    while (nextLine(reader, line)) {
        documentRoot = documentRoot || startsWith(line, "DocumentRoot");
        directory = directory || startsWith(line, "<Directory");
        if (documentRoot && directory) {
            return {LocationCheck::Valid, {}};
        }
    }
    if (reader.failed()) {
        return {LocationCheck::Unreadable, {path, reader.error()}};
    }
    return {LocationCheck::MissingLines, {}};
}

StoredLocation loadLocation(const DataFolder& data) {
    StoredLocation stored;
    LineReader reader;
    const std::string file = data.locationFile();
    if (!openDataFile(reader, file, stored.error)) {
        return stored;
    }
    readDataLine(reader, stored.path);
    // A read that failed would pass for an empty location.
    if (reader.failed()) {
        stored.path.clear();
        stored.error = {file, reader.error()};
        return stored;
    }
    stored.read = true;
    return stored;
}

StoreOutcome storeLocation(const DataFolder& data, const std::string& location) {
    const std::string file = data.locationFile();
    StoreOutcome refused{StoreResult::NoLocationFile, {}};
    {
        LineReader existing;
        if (!openDataFile(existing, file, refused.error)) {
            return refused;
        }
    }

    AtomicFile out(file, data.locationTemporary());
    if (!out.create()) {
        return {StoreResult::WriteFailed, out.error()};
    }
    out.write(location);
    out.write(LINE_END);
    if (!out.commit()) {
        return {StoreResult::WriteFailed, out.error()};
    }
    return {};
}

}  // namespace docroot
