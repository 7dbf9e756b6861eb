// What the web server itself says about a configuration when run with
// `-t -D DUMP_VHOSTS -D DUMP_INCLUDES -f FILE`: the files it read and the
// virtual hosts it set up, and which of those answer requests for localhost.
#pragma once

#include <functional>
#include <map>
#include <string>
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

// The virtual hosts that answer a request for `localhost` on `port`, reached
// at 127.0.0.1 or at [::1], each host once. For each address the server
// takes the hosts listed on that address, else those on "*"; the specific
// port before ANY_PORT. Among them the first whose name or alias matches
// "localhost" (case-insensitively, '*' and '?' in aliases) answers, else the
// default one. Empty when no host is listed there: the main server answers.
// ANY_PORT stands for a port no host is listed on.
std::vector<VirtualHost> localhostHostsOnPort(const ServerAnswer& answer, int port);

// The same for every port a virtual host is listed on, and for ANY_PORT when
// a host is listed on every port (the dump does not say which ports the
// server listens on). Each host once, in the order of the ports.
std::vector<VirtualHost> localhostHosts(const ServerAnswer& answer);

}  // namespace docroot
