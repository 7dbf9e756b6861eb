// What the tool needs to know of a configuration, gathered while the reader
// reads it: the main server's settings, the addresses the server listens
// on, and each virtual host's block. Its size follows the number of virtual
// hosts and Listen directives, never the size of the files.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "apache/config_reader.h"
#include "apache/server_answer.h"
#include "apache/vocabulary.h"

namespace docroot {

// A Listen directive: where the server takes connections.
struct ListenAddress {
    std::string address;  // as written, without the port: "" for every address, "127.0.0.1", "[::1]"
    int port = 0;
};

// A setting and where it stands.
struct PlacedValue {
    std::string value;
    std::size_t file = 0;
    int line = 0;  // the last physical line, as the server counts
};

// A <VirtualHost> block.
struct HostBlock {
    std::size_t file = 0;
    int firstLine = 0;
    int line = 0;                           // of its head, as the server names it
    std::vector<std::string> addresses;     // the head's arguments: "*:80", "_default_:443", "127.0.0.1:8080"
    std::optional<std::string> serverName;  // its own, as written (a scheme or port included)
    std::vector<std::string> aliases;
    std::optional<PlacedValue> documentRoot;  // its own, made absolute
};

struct ConfigView {
    std::vector<std::string> files;  // by the reader's index (configFiles)
    std::string serverRoot;          // the last in force
    // The main server's last DocumentRoot (outside every virtual host), the
    // one the server keeps, made absolute; and each value such a line has,
    // as configPathKey gives it.
    std::optional<PlacedValue> mainDocumentRoot;
    std::unordered_set<std::string> mainRootKeys;
    std::optional<std::string> mainServerName;
    std::optional<std::string> mainErrorLog;  // as written, ${NAME} replaced; where asked for
    std::vector<ListenAddress> listens;  // each once
    std::vector<HostBlock> hosts;
    // The main file's Include and IncludeOptional lines, each argument taken
    // from the ServerRoot in force; `includesLost` where there were more
    // than the view keeps.
    struct IncludeLine {
        int line = 0;  // the last physical line, as the server counts
        std::vector<std::string> paths;
    };
    std::vector<IncludeLine> includes;
    bool includesLost = false;
    // A main DocumentRoot, or a Define, stands in a section the server may
    // leave out: without the server's own account of the main root, the
    // reading may tell another one than the server takes.
    bool conditionalMainRoot = false;
};

// What a reading must hand on for the view.
inline constexpr std::string_view VIEW_DIRECTIVES[] = {DOCUMENT_ROOT, SERVER_NAME,      SERVER_ALIAS, LISTEN,
                                                       INCLUDE,       INCLUDE_OPTIONAL, DEFINE,       UNDEFINE};
// What it hands on besides where the view is to hold the error log
// (ServerRoot, so that the view has the last one even where nothing comes
// after it). A switch does not ask for them.
inline constexpr std::string_view ERROR_LOG_DIRECTIVES[] = {ERROR_LOG, SERVER_ROOT};
// The sections the view follows: the hosts, and the conditional ones, whose
// content the server may leave out.
inline constexpr std::string_view VIEW_SECTIONS[] = {VIRTUAL_HOST,           CONDITIONAL_SECTIONS[0],
                                                     CONDITIONAL_SECTIONS[1], CONDITIONAL_SECTIONS[2],
                                                     CONDITIONAL_SECTIONS[3], CONDITIONAL_SECTIONS[4],
                                                     CONDITIONAL_SECTIONS[5]};
ConfigReadOptions viewReadOptions(const ServerAnswer* answer, bool withErrorLog = false);

// Builds a view from the directives of one reading.
class ConfigViewBuilder {
public:
    explicit ConfigViewBuilder(std::vector<std::string> files);

    // Takes in one directive; the index of the block it stands in (or
    // starts or ends), if any.
    std::optional<std::size_t> take(const ConfigDirective& directive);

    const ConfigView& view() const { return view_; }
    ConfigView& view() { return view_; }

private:
    std::optional<std::size_t> takeHostEdge(const ConfigDirective& directive);
    void takeDocumentRoot(const ConfigDirective& directive, HostBlock* host);
    void takeInclude(const ConfigDirective& directive);
    void takeListen(std::string_view argument);

    ConfigView view_;
    std::optional<std::size_t> host_;  // the block being read
    std::string key_;                  // room for a path's key
    std::string room_;
};

struct ConfigViewOutcome {
    ConfigReadOutcome read;
    ConfigView view;
};

// Reads the configuration for its view (see readConfig for `answer`).
ConfigViewOutcome readConfigView(const std::string& mainPath, const ServerAnswer* answer, bool withErrorLog = false);
ConfigViewOutcome readConfigView(LineReader& main, const std::string& mainPath, const ServerAnswer* answer,
                                 bool withErrorLog = false);

// The include tree as the tool can tell it without the server, in the
// server's order: where every Include and IncludeOptional of the main file
// (`view`, read without an answer) names one existing file by an absolute
// path, and so on in the files they include. Nothing where it cannot tell
// (a wildcard, a folder, a relative path, a definition it does not know, a
// file missing). Only the server's account can confirm it: a section such
// as <IfModule> may leave an Include out.
std::optional<ServerAnswer> ownIncludeTree(const std::string& mainPath, const ConfigView& view);

// The main server's document root: the server's own account where the
// answer gives it, else the last DocumentRoot outside every virtual host.
std::optional<std::string> mainDocumentRoot(const ConfigView& view, const ServerAnswer* answer);

// The document root a block's host serves: its own, else the main server's.
std::optional<std::string> hostDocumentRoot(const ConfigView& view, const HostBlock& host, const ServerAnswer* answer);

// A host name as the server compares it: a scheme and a port taken off.
std::string_view bareHostName(std::string_view name);

// A Listen directive's argument ("80", "127.0.0.1:8080", "[::1]:80"); none
// when it names no port.
std::optional<ListenAddress> parseListen(std::string_view argument);

}  // namespace docroot
