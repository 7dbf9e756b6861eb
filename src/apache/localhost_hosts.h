// Which virtual hosts answer a request for localhost: the server's choice
// of a host for a connection, made for each address and port that such a
// request can reach.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apache/config_view.h"
#include "apache/macros.h"
#include "apache/server_answer.h"

namespace docroot {

// The names a request for this machine carries.
inline constexpr std::string_view LOCALHOST_NAMES[] = {"localhost", "127.0.0.1", "[::1]"};

// Where a request for localhost arrives: the connection's own address
// ("127.0.0.1" or "[::1]") and port.
struct LocalPlace {
    std::string address;
    int port = ANY_PORT;
    friend bool operator==(const LocalPlace&, const LocalPlace&) = default;
};

// A virtual host that answers requests for localhost: named localhost,
// 127.0.0.1 or [::1], or the default host of a place where no host has
// such a name, with no ServerName of its own or serving the main server's
// document root (Apache's own httpd-ssl.conf: `<VirtualHost _default_:443>`
// named www.example.com, with the main DocumentRoot).
struct LocalhostHost {
    std::size_t block = 0;           // in the view's hosts
    std::vector<LocalPlace> places;  // where it answers them
    std::string name;                // the name the server knows it by; "" for none
};

// A host named for another site, serving another folder, that answers
// requests for localhost on a port, as the default host there: it is never
// changed.
struct OtherSiteHost {
    LocalPlace place;
    std::string name;
    std::string file;
    int line = 0;  // of its <VirtualHost head
};

// A host for localhost that a macro makes (apache/macros.h): the reading
// does not expand macros, and the server's table names it.
struct MacroHost {
    MacroUse use;
    int line = 0;                        // of its head, in the macro's expansion
    std::vector<std::string> addresses;  // as the server lists it: "*:80"
    std::vector<LocalPlace> places;      // where it answers requests for localhost
    std::string name;
};

// Where a request for localhost arrives, and the address and port of the
// hosts the server chooses among there, as it lists them ("*" and
// ANY_PORT for every one); none where no host is there and the main
// server answers.
struct LocalLanding {
    LocalPlace place;
    std::optional<std::pair<std::string, int>> group;
};

struct LocalhostHosts {
    std::vector<LocalhostHost> hosts;       // in the order of the view's hosts
    std::vector<OtherSiteHost> otherSites;  // one for each port and host
    std::vector<MacroHost> macroHosts;      // with the server's table only
    std::vector<LocalLanding> landings;     // one for each place a request for localhost reaches
};

// Whether `name` matches a ServerAlias `pattern` as the server compares
// them: without regard to case, '*' standing for any run of characters and
// '?' for any one.
bool aliasMatches(std::string_view pattern, std::string_view name);

// Chooses while the configuration is read: with the server's answer, its
// table of virtual hosts stands from the start and the blocks are matched
// to it as they are read; without, the table is made of the blocks read so
// far. The places a request for localhost reaches come from the Listen
// directives read so far (every port a host is listed on, on both loopback
// addresses, while there is none).
class LocalhostChooser {
public:
    // `view` is the one being built; it must outlive the chooser.
    LocalhostChooser(const ConfigView& view, const ServerAnswer* answer);

    // The head of the block view.hosts[block] has been read.
    void blockStarted(std::size_t block);
    // Its end has been read.
    void blockRead(std::size_t block);

    // Whether that block's host answers requests for localhost, as far as
    // the configuration has been read (for a block being read, as if it
    // ended here).
    bool answersLocalhost(std::size_t block) const;

    LocalhostHosts result() const;

private:
    struct Entry {
        std::string address;  // "*", "127.0.0.1", "[::1]", another address
        int port = ANY_PORT;
        std::optional<std::string> name;  // from the answer; else the block's own, or the main server's
        std::vector<std::string> aliases;
        std::optional<std::size_t> block;
        std::string file;
        int line = 0;
    };
    // The entries on one address and port, the default first, and for each
    // of LOCALHOST_NAMES the first that has it (found with the main
    // server's name `mainName` for the entries that take it).
    struct Group {
        std::vector<std::size_t> entries;
        std::array<std::optional<std::size_t>, std::size(LOCALHOST_NAMES)> firstNamed;
        std::string mainName;
    };

    std::vector<Entry> entriesOf(std::size_t block) const;
    void addEntry(Entry entry);
    bool hasName(const Entry& entry, std::string_view name) const;
    void refresh(Group& group) const;
    std::vector<LocalPlace> reachablePlaces() const;
    Group* groupFor(const LocalPlace& place) const;
    std::string nameOf(const Entry& entry) const;
    bool hasOwnName(const Entry& entry) const;
    // Whether the entry's own DocumentRoot names the main server's document
    // root: a default host that does serves the main site, whatever
    // placeholder name it carries.
    bool servesMainSite(const Entry& entry) const;
    // The entries that answer requests for localhost in `group`; empty when
    // the default answers them and is named for another site (`other`).
    std::vector<std::size_t> answering(Group& group, std::optional<std::size_t>& other) const;
    // Whether `entry`, put after the others of `group`, would answer them.
    bool wouldAnswer(const Entry& entry, Group* group) const;
    void addMacroHost(LocalhostHosts& result, MacroUse use, const Entry& entry, const LocalPlace& place) const;

    const ConfigView& view_;
    const ServerAnswer* answer_;
    std::vector<Entry> entries_;
    mutable std::map<std::pair<std::string, int>, Group> groups_;
    // The answer's entries by the file (the reader's index) and the line
    // of their head.
    std::map<std::pair<std::size_t, int>, std::vector<std::size_t>> entriesAt_;
    std::vector<bool> added_;  // without an answer: the blocks whose entries are in
};

// The choice over the whole view.
LocalhostHosts localhostHostsOf(const ConfigView& view, const ServerAnswer* answer);

// The root a switch follows: the main server's DocumentRoot where the
// configuration sets one; else (Debian's layout, where the default virtual
// host holds it) that of the first host for localhost with one of its own;
// else the server's own default, where its answer tells it.
std::optional<std::string> followedRoot(const ConfigView& view, const ServerAnswer* answer,
                                        const LocalhostHosts& hosts);

}  // namespace docroot
