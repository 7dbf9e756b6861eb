#include "config_location/config_location.h"

#include "files/atomic_file.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

namespace {
constexpr std::string_view CONF_NAME = "httpd.conf";
constexpr std::size_t MIN_PATH_LENGTH = 12;
}  // namespace

ConfCheckOutcome checkHttpdConf(const std::string& path) {
    if (path.size() < MIN_PATH_LENGTH ||
        path.compare(path.size() - CONF_NAME.size(), CONF_NAME.size(), CONF_NAME) != 0) {
        return {ConfCheck::BadName, {}};
    }
    LineReader reader;
    os::ErrorCode error = 0;
    if (!openLineReader(reader, path, &error)) {
        return {ConfCheck::Unreadable, {path, error}};
    }
    bool documentRoot = false;
    bool directory = false;
    std::string_view line;
    while (nextLine(reader, line)) {
        documentRoot = documentRoot || startsWith(line, "DocumentRoot");
        directory = directory || startsWith(line, "<Directory");
        if (documentRoot && directory) {
            return {ConfCheck::Valid, {}};
        }
    }
    if (reader.failed()) {
        return {ConfCheck::Unreadable, {path, reader.error()}};
    }
    return {ConfCheck::MissingLines, {}};
}

StoredLocation loadLocation() {
    StoredLocation stored;
    LineReader reader;
    os::ErrorCode error = 0;
    if (!openLineReader(reader, LOCATION_FILE, &error)) {
        stored.error = {LOCATION_FILE, error};
        return stored;
    }
    readDataLine(reader, stored.path);
    stored.read = true;
    return stored;
}

StoreOutcome storeLocation(const std::string& location) {
    const int existing = os::openForReading(LOCATION_FILE);
    if (existing < 0) {
        return {StoreResult::NoLocationFile, {LOCATION_FILE, os::lastError()}};
    }
    os::closeFile(existing);

    AtomicFile out(LOCATION_FILE, LOCATION_TEMP_FILE);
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
