// What the web server itself says about a configuration when run with
// `-t -D DUMP_VHOSTS -D DUMP_INCLUDES -f FILE`: the files it read and the
// virtual hosts it set up, and which of those answer requests for localhost.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace docroot {

// The port of a virtual host listed on every port ("*").
inline constexpr int ANY_PORT = 0;

// A configuration file the server read; the main file comes first, with no
// includer.
struct IncludedFile {
    std::string path;
    std::string includedBy;  // "" for the main file
    int includeLine = 0;     // of the Include directive in `includedBy`; 0 for the main file
    int includer = -1;       // the index of `includedBy` in the list; -1 for the main file
};

// A virtual host on one address and port. A host defined for several
// addresses is listed once per address, each time with the same file and line.
struct VirtualHost {
    std::string address;  // as the server prints it: "*", "127.0.0.1", "[::1]"
    int port = ANY_PORT;
    std::string serverName;
    std::vector<std::string> aliases;  // wildcard aliases ("*.example.test") too
    bool isDefault = false;            // answers the requests on its address and port that no name matches
    std::string file;
    int line = 0;  // of its <VirtualHost ...> head
};

struct ServerAnswer {
    std::vector<IncludedFile> includedFiles;  // in the order the server read them
    std::vector<VirtualHost> virtualHosts;    // in the server's order
    std::string serverRoot;                   // with -D DUMP_RUN_CFG; relative paths are taken from it
    std::string mainDocumentRoot;             // with -D DUMP_RUN_CFG: the main server's, as the server took it
    std::map<std::string, std::string, std::less<>> defines;  // with -D DUMP_RUN_CFG: each Define's value
};

// Reads the server's output (standard output and error together, one string
// per line). Lines of neither dump, such as warnings, are passed over.
ServerAnswer parseServerAnswer(const std::vector<std::string>& lines);

// A path from the answer as a file can be opened: a relative one is taken
// from the server root.
std::string answerPath(const ServerAnswer& answer, const std::string& path);

// The server's own messages (warnings, errors) among its output: the lines
// of the tree of included files, which comes first, left out.
std::vector<std::string> serverMessages(const std::vector<std::string>& lines);

// A file the server was given in the place of one of the user's: the new
// content of a file, or a copy whose Include lines name such files.
struct StandInFile {
    std::string path;  // as the server was given it
    std::string file;  // the user's file it stands for
    // A line of `file` that the copy holds as several lines, from
    // `copyLine` on (an Include of several files, each named on a line of
    // its own); the lines after it are that many further down in the copy.
    struct Expansion {
        int line = 0;
        int copyLine = 0;
        int count = 0;
    };
    std::vector<Expansion> expansions;  // in the order of their lines
};

// What the server said when it refused a configuration, as the user is to
// see it: its errors first ("Syntax error on line N of FILE:" and the line
// that says what is wrong), then its other messages in their order (the
// tree of included files left out); each stand-in's path replaced by the
// user's file, and the line numbers after it by that file's own.
std::vector<std::string> refusalLines(const std::vector<std::string>& lines,
                                      const std::vector<StandInFile>& standIns);

// The server's warnings that a virtual host's DocumentRoot names a folder
// that does not exist (AH00112), for the folder `folder`: the server
// starts without it, and the host then answers 403.
std::vector<std::string> missingRootWarnings(const std::vector<std::string>& lines, std::string_view folder);

}  // namespace docroot
