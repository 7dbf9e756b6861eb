#include "config_location/config_location.h"

#include <algorithm>

#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/server_answer.h"
#include "files/atomic_file.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

namespace {
constexpr std::string_view CONF_NAME = "httpd.conf";
constexpr std::size_t MIN_PATH_LENGTH = 12;
}  // namespace

namespace {

// Whether the configuration has a DocumentRoot for the main server, as its
// view takes it: the reading stops at the first. `main` is httpd.conf, open.
bool hasMainDocumentRoot(LineReader& main, const std::string& path, const ServerAnswer* answer,
                         ConfigReadOutcome& read) {
    bool found = false;
    ConfigViewBuilder builder(configFiles(path, answer));
    ConfigReadOptions options = viewReadOptions(answer);
    options.stop = &found;
    read = readConfig(main, path, options, [&](const ConfigDirective& directive, std::string&) {
        builder.take(directive);
        found = builder.view().mainDocumentRoot.has_value();
        return false;
    });
    return found;
}

// Whether a host that answers localhost has a DocumentRoot of its own, which
// a switch then follows where the main server has none (Debian's layout).
bool hasLocalhostRoot(const std::string& path, const ServerAnswer* answer) {
    const ConfigViewOutcome read = readConfigView(path, answer);
    if (!read.read.read) {
        return false;
    }
    const LocalhostHosts chosen = localhostHostsOf(read.view, answer);
    return std::any_of(chosen.hosts.begin(), chosen.hosts.end(), [&read](const LocalhostHost& host) {
        return read.view.hosts[host.block].documentRoot.has_value();
    });
}

// The name's check, then httpd.conf alone.
LocationCheckOutcome checkAlone(const std::string& path) {
    // Letter case as the file system takes it: on Windows "HTTPD.CONF" opens httpd.conf.
    if (path.size() < MIN_PATH_LENGTH ||
        !os::sameFileName(std::string_view(path).substr(path.size() - CONF_NAME.size()), CONF_NAME)) {
        return {LocationCheck::BadName, {}};
    }
    OpenedReader conf = openLineReader(path);
    if (!conf.opened) {
        return {LocationCheck::Unreadable, std::move(conf.error)};
    }
    ConfigReadOutcome read;
    if (hasMainDocumentRoot(conf.reader, path, nullptr, read)) {
        return {LocationCheck::Valid, {}};
    }
    if (!read.read) {
        return {LocationCheck::Unreadable, read.error};
    }
    return {hasLocalhostRoot(path, nullptr) ? LocationCheck::Valid : LocationCheck::MissingLines, {}};
}

}  // namespace

LocationCheckOutcome checkHttpdConf(const std::string& path) { return checkAlone(path); }

LocationCheckOutcome checkHttpdConf(const std::string& path, ServerProgram& server) {
    const LocationCheckOutcome alone = checkAlone(path);
    if (alone.result != LocationCheck::MissingLines) {
        return alone;
    }
    const ServerReply reply = server.check(path, path, SERVER_ACCOUNT);
    const ServerAnswer answer = parseServerAnswer(reply.lines);
    if (reply.refused || answer.includedFiles.empty()) {
        return alone;
    }
    OpenedReader conf = openLineReader(path);
    ConfigReadOutcome read;
    if (!conf.opened || !(hasMainDocumentRoot(conf.reader, path, &answer, read) || hasLocalhostRoot(path, &answer))) {
        return alone;
    }
    return {LocationCheck::Valid, {}};
}

StoredLocation loadLocation(const DataFolder& data) {
    StoredLocation stored;
    const std::string file = data.locationFile();
    OpenedReader opened = openDataFile(file);
    if (!opened.opened) {
        stored.error = std::move(opened.error);
        return stored;
    }
    readDataLine(opened.reader, stored.path);
    // A read that failed would pass for an empty location.
    if (opened.reader.failed()) {
        stored.path.clear();
        stored.error = {file, opened.reader.error()};
        return stored;
    }
    stored.read = true;
    return stored;
}

StoreOutcome storeLocation(const DataFolder& data, const std::string& location, LocationFile missing) {
    const std::string file = data.locationFile();
    // Not there: made where asked for, as a new file, written the same safe way.
    if (OpenedReader existing = openDataFile(file);
        !existing.opened && !(missing == LocationFile::Create && os::isNotFound(existing.error.code))) {
        return {StoreResult::NoLocationFile, std::move(existing.error)};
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
