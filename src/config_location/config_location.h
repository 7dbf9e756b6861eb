// Where the web server's configuration file lives: the check that a path
// names a usable one, and the location file that remembers it.
#pragma once

#include <string>

#include "apache/server_program.h"
#include "files/data_folder.h"
#include "os/file.h"

namespace docroot {

// Whether a path names a usable httpd.conf.
enum class LocationCheck {
    Valid,
    BadName,       // shorter than 12 bytes, or not ending in "httpd.conf" (in any letter case on Windows)
    Unreadable,    // cannot be opened or read: `error` says why
    MissingLines,  // no DocumentRoot for the main server, nor one of a virtual host that answers localhost
};

struct LocationCheckOutcome {
    LocationCheck result = LocationCheck::Valid;
    os::FileError error;
};

// Looks at the path's name and the file's content, read as the server
// reads it: a DocumentRoot outside every <VirtualHost>, in any letter
// case, indented, inside other sections. Changes nothing.
LocationCheckOutcome checkHttpdConf(const std::string& path);
// The same; where httpd.conf alone has no such DocumentRoot, and the
// server's program accepts the configuration, the files it includes are
// read too, as the server reads them.
LocationCheckOutcome checkHttpdConf(const std::string& path, ServerProgram& server);

inline bool isValidHttpdConf(const std::string& path) { return checkHttpdConf(path).result == LocationCheck::Valid; }

struct StoredLocation {
    bool read = false;  // false: the location file cannot be opened or read
    std::string path;   // its first line, in UTF-8
    os::FileError error;
};

StoredLocation loadLocation(const DataFolder& data);

enum class StoreResult {
    Stored,
    NoLocationFile,  // the location file is not there to be replaced, or not one the tool reads (UTF-16)
    WriteFailed,     // the new location file could not be written or put in place
};

struct StoreOutcome {
    StoreResult result = StoreResult::Stored;
    os::FileError error;
};

// What storing a location does where the location file is not there.
enum class LocationFile {
    MustExist,  // NoLocationFile (the menus, as the tool has always done)
    Create,     // it is made (the command line's `location PATH`)
};

// Replaces the location file with one holding `location`.
StoreOutcome storeLocation(const DataFolder& data, const std::string& location,
                           LocationFile missing = LocationFile::MustExist);

}  // namespace docroot
