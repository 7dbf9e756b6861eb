/*
 * Works out, from one pass over the server's configuration, the text of a file of virtual hosts,
 * and recognises those hosts again in a parsed view. readHostsBasis feeds each directive to a
 * ConfigViewBuilder and in the same callback gathers the rights of <Directory> sections and the
 * hosts with TLS on; once the read has succeeded, these are narrowed to the main root, the places
 * localhost lands on and the names in use. The resulting HostsBasis serves takenHostName, which
 * looks for clashes, and hostsConfContent, which only formats. hostsConfPath gives the one path by
 * which the file's own hosts are told from the others.
 */
#include "switching/hosts_config.h"

#include <algorithm>
#include <map>
#include <set>

#include "apache/config_paths.h"
#include "apache/localhost_hosts.h"
#include "apache/vocabulary.h"
#include "text/line_reader.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr int DEFAULT_HTTP_PORT = 80;
constexpr std::string_view INDENT = "    ";
// The host of the file that stands for the main server where no host was.
constexpr std::string_view LOCALHOST = "localhost";
constexpr std::string_view FILE_HEADER[] = {
    "# docroot-switch serves each project here at its own name under .localhost, beside localhost.",
    "# It writes this file anew whenever the projects change: edits here do not last.",
    "# \"docroot-switch hosts off\" removes it, and the lines at the end of httpd.conf that include it.",
};

// The rights one <Directory> section outside every host gives.
struct SectionRights {
    std::string key;  // its path, as configPathKey gives it
    // The number of folder names in the key; rightsOf sorts by it so that deeper sections come
    // later.
    std::size_t depth = 0;
    // Each list holds whole directives, name included, in the order read, ready to be written out
    // as they stand.
    std::vector<std::string> options;
    std::vector<std::string> allowOverride;
    std::vector<std::string> require;
};

// The folders a path key names from its root down: "/" none, "/srv/www" two.
std::size_t depthOf(std::string_view key) {
    std::size_t depth = 0;
    // Starts of names are counted, not slashes, so a doubled or trailing slash adds nothing:
    // "/srv//www/" gives two, just as "/srv/www" does.
    bool inName = false;
    for (const char c : key) {
        if (c == '/') {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++depth;
        }
    }
    return depth;
}

// Whether the section of `section` (a key) applies to the folder `folder`.
bool covers(std::string_view section, std::string_view folder) {
    if (folder == section) {
        return true;
    }
    // A key that ends in a slash, such as "/", already closes its last name, so a plain prefix
    // test is enough.
    if (!section.empty() && section.back() == '/') {
        return folder.starts_with(section);
    }
    // The slash after the prefix keeps "/srv/www" from covering "/srv/www2"; the size test comes
    // first so that the index stays within `folder`.
    return folder.size() > section.size() && folder.starts_with(section) && folder[section.size()] == '/';
}

// A directive's lines as one: continued lines joined with a space, white
// space around each taken off.
std::string asOneLine(std::string_view lines) {
    std::string text;
    while (!lines.empty()) {
        const std::size_t feed = lines.find('\n');
        std::string_view line = lines.substr(0, feed);
        lines.remove_prefix(feed == std::string_view::npos ? lines.size() : feed + 1);
        // The carriage return has to go first, or a backslash before it would not be seen at the
        // end of the line.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // A backslash is a continuation mark only while more text follows; on the last line it
        // stays as part of the directive.
        if (!lines.empty() && line.ends_with('\\')) {
            line.remove_suffix(1);
        }
        const std::size_t first = line.find_first_not_of(" \t");
        const std::string_view piece =
            first == std::string_view::npos ? std::string_view() : line.substr(first, line.find_last_not_of(" \t") + 1 - first);
        if (!piece.empty()) {
            text.append(text.empty() ? "" : " ").append(piece);
        }
    }
    return text;
}

// The innermost <Directory> section around a directive outside every
// host, if any.
const ConfigSection* enclosingDirectory(std::span<const ConfigSection> sections) {
    // A section inside a virtual host holds for that host alone, so its rights must not be carried
    // over to the projects.
    if (enclosingHost(sections) != nullptr) {
        return nullptr;
    }
    // Walks from the innermost section outwards; testing before the decrement keeps the unsigned
    // index from wrapping below zero.
    for (std::size_t i = sections.size(); i-- > 0;) {
        if (sections[i].name == DIRECTORY) {
            return &sections[i];
        }
    }
    return nullptr;
}

// Whether a section's path names folders by a pattern, which the tool
// does not follow.
bool isPattern(const ConfigSection& section) {
    // A section without a path counts as a pattern too, so that readHostsBasis may use
    // arguments[0] once this has returned false.
    return section.arguments.empty() || section.arguments[0] == REGULAR_EXPRESSION ||
           section.arguments[0].find_first_of("*?[") != std::string::npos;
}

// The lines the sections that apply to `root` give, merged as the server
// merges them: the shallowest first, and those of one depth in their
// order; Options add up, the deepest AllowOverride and Require hold.
std::vector<std::string> rightsOf(std::vector<SectionRights> sections, const std::string& root) {
    const std::string rootKey = configPathKey({}, root);
    std::erase_if(sections, [&rootKey](const SectionRights& section) { return !covers(section.key, rootKey); });
    // The sort must be stable: of two sections of equal depth the one read later has to stay
    // later, since its AllowOverride and Require win in the loop below.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const SectionRights& a, const SectionRights& b) { return a.depth < b.depth; });
    std::vector<std::string> rights;
    const std::vector<std::string>* allowOverride = nullptr;
    const std::vector<std::string>* require = nullptr;
    for (const auto& section : sections) {
        rights.insert(rights.end(), section.options.begin(), section.options.end());
        // A section without such a line leaves the shallower one in force. With "Require all
        // denied" for "/" and "Require all granted" for "/srv/www", the root "/srv/www" gets only
        // the second. The pointers reach into `sections`, which must not change until the lines
        // are copied.
        allowOverride = section.allowOverride.empty() ? allowOverride : &section.allowOverride;
        require = section.require.empty() ? require : &section.require;
    }
    for (const auto* lines : {allowOverride, require}) {
        if (lines != nullptr) {
            rights.insert(rights.end(), lines->begin(), lines->end());
        }
    }
    return rights;
}

std::string headAddressText(const std::pair<std::string, int>& group) {
    return group.first + ":" + (group.second == ANY_PORT ? std::string("*") : std::to_string(group.second));
}

// Appends a value only if the list lacks it, and so keeps the order in which values were first
// seen, which is the order of the addresses in a <VirtualHost> head.
template <typename T>
void addOnce(std::vector<T>& list, T value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(std::move(value));
    }
}

// Where the tool's hosts go: each place a request for localhost reaches,
// but where another site answers it, or the host for localhost there
// speaks TLS (the file's hosts would answer without it).
void takePlaces(HostsBasis& basis, const LocalhostHosts& chosen, const std::set<std::size_t>& tlsBlocks) {
    for (const auto& landing : chosen.landings) {
        const LocalPlace& place = landing.place;
        const bool otherSite = std::any_of(chosen.otherSites.begin(), chosen.otherSites.end(),
                                           [&place](const OtherSiteHost& site) { return site.place == place; });
        // Only a localhost host at this very place counts: TLS on port 443 does not rule out the
        // place on port 80.
        const bool tls = std::any_of(chosen.hosts.begin(), chosen.hosts.end(), [&](const LocalhostHost& host) {
            return tlsBlocks.count(host.block) > 0 &&
                   std::find(host.places.begin(), host.places.end(), place) != host.places.end();
        });
        if (otherSite || tls) {
            continue;
        }
        // Without a group the main server answered here. Any <VirtualHost> at this address takes
        // its requests away from the main server, so the address also goes to mainHeads, for which
        // hostsConfContent writes a host that stands in for it.
        if (!landing.group) {
            const std::string head = "*:" + std::to_string(place.port);
            addOnce(basis.mainHeads, head);
            addOnce(basis.heads, head);
        } else {
            addOnce(basis.heads, headAddressText(*landing.group));
        }
        // The port comes from the place and not from the head, since a head for ANY_PORT ends in
        // "*" and names none.
        addOnce(basis.ports, place.port);
    }
}

void takeNames(HostsBasis& basis, const ConfigView& view) {
    if (view.mainServerName) {
        const std::string name(bareHostName(*view.mainServerName));
        basis.names.push_back({name, name, {}, 0});
    }
    for (const auto& host : view.hosts) {
        const std::string& file = view.files[host.file];
        const std::string site = host.serverName ? std::string(bareHostName(*host.serverName)) : std::string();
        if (host.serverName) {
            basis.names.push_back({site, site, file, host.line});
        }
        // Aliases count even where the host has no ServerName; `site` is then empty, and the file
        // and line still tell where the name is defined.
        for (const auto& alias : host.aliases) {
            basis.names.push_back({alias, site, file, host.line});
        }
    }
}

// Whether a line of httpd.conf is the Include of the tool's file.
bool isHostsInclude(std::string_view line) {
    // Each takeWord moves `line` past the word it took, so the last test turns down a line with
    // anything after the path.
    std::string word;
    if (!takeWord(line, word) || !equalsNoCase(word, INCLUDE) || !takeWord(line, word) || !line.empty()) {
        return false;
    }
    // Only the file name is compared, after a slash of either kind, so the line is still found
    // when its folder is written in another way.
    const auto slash = word.find_last_of("/\\");
    return (slash == std::string::npos ? word : word.substr(slash + 1)) == HOSTS_CONF_NAME;
}

}  // namespace

std::string hostsConfPath(const std::string& httpdConfPath) {
    // Made absolute first, so that a bare "httpd.conf" has a parent folder as well.
    return inFolder(parentFolder(os::absolutePath(httpdConfPath)), HOSTS_CONF_NAME);
}

std::vector<std::string> hostsIncludeLines(const std::string& httpdConfPath) {
    return {std::string(HOSTS_INCLUDE_COMMENT), includeDirective(hostsConfPath(httpdConfPath))};
}

std::optional<MarkedLines> findHostsInclude(std::string_view httpdConf) {
    // The limit of 2 means that the Include must stand directly below the comment; a comment with
    // another line in between is no match.
    return findMarked(
        httpdConf, [](std::string_view line) { return trimView(line) == HOSTS_INCLUDE_COMMENT; }, isHostsInclude, 2);
}

os::Result<bool> includesHostsConf(const std::string& path) {
    OpenedReader opened = openLineReader(path);
    if (!opened.opened) {
        // A failure without a system code becomes -1, so that it cannot pass for a plain "no".
        return {false, opened.error.code != 0 ? opened.error.code : -1};
    }
    std::string_view line;
    // Whether the line before was the comment: the same rule as in findHostsInclude, kept here
    // without holding the whole text.
    bool commented = false;
    while (nextLine(opened.reader, line)) {
        if (commented && isHostsInclude(line)) {
            return {true};
        }
        commented = trimView(line) == HOSTS_INCLUDE_COMMENT;
    }
    // The loop ends alike at the end of the file and at a failed read; without this test a file
    // read half way would answer "no".
    if (opened.reader.failed()) {
        return {false, opened.reader.error()};
    }
    return {false};
}

HostsBasis readHostsBasis(const std::string& httpdConfPath, const std::string& mainFile, const ServerAnswer* account) {
    HostsBasis basis;
    OpenedReader main = openLineReader(mainFile);
    if (!main.opened) {
        // The caller has to look at basis.read before using the rest, which is still empty here.
        basis.read.error = std::move(main.error);
        return basis;
    }
    ConfigReadOptions options = viewReadOptions(account);
    options.directives.insert(options.directives.end(), {OPTIONS, ALLOW_OVERRIDE, REQUIRE, SSL_ENGINE});
    options.sections.push_back(DIRECTORY);
    ConfigViewBuilder builder(configFiles(httpdConfPath, account));
    std::vector<SectionRights> sections;
    std::map<std::pair<std::size_t, int>, std::size_t> sectionAt;  // by its file and first line
    std::set<std::size_t> tlsBlocks;
    std::string key;
    std::string room;
    basis.read = readConfig(main.reader, httpdConfPath, options, [&](const ConfigDirective& directive, std::string&) {
        // The builder has to get the directive before any of the returns below, as the view comes
        // from this same pass.
        const auto block = builder.take(directive);
        if (directive.kind != DirectiveKind::Plain || directive.arguments.empty()) {
            return false;
        }
        if (directive.name == SSL_ENGINE) {
            if (block && equalsNoCase(directive.arguments[0], "on")) {
                tlsBlocks.insert(*block);
            }
            return false;
        }
        const bool right =
            directive.name == OPTIONS || directive.name == ALLOW_OVERRIDE || directive.name == REQUIRE;
        const ConfigSection* section = right ? enclosingDirectory(directive.sections) : nullptr;
        if (section == nullptr || isPattern(*section)) {
            return false;
        }
        // The directives of a section arrive one by one, and file and first line together identify
        // it. sections.size() is the index that the new element gets in the push below, so the map
        // and the list must grow together.
        const auto [at, added] = sectionAt.emplace(std::pair(section->file, section->firstLine), sections.size());
        if (added) {
            configPathKeyInto(directive.serverRoot, section->arguments[0], key, room);
            sections.push_back({key, depthOf(key), {}, {}, {}});
        }
        SectionRights& rights = sections[at->second];
        (directive.name == OPTIONS         ? rights.options
         : directive.name == ALLOW_OVERRIDE ? rights.allowOverride
                                            : rights.require)
            .push_back(asOneLine(directive.lines));
        return false;
    });
    if (!basis.read.read) {
        return basis;
    }
    const ConfigView& view = builder.view();
    const LocalhostHosts chosen = localhostHostsOf(view, account);
    // Without a root to follow, rights stays empty and the projects' <Directory> sections are
    // written without any lines.
    if (const auto root = followedRoot(view, account, chosen)) {
        basis.rights = rightsOf(std::move(sections), *root);
    }
    takePlaces(basis, chosen, tlsBlocks);
    takeNames(basis, view);
    return basis;
}

ServerAnswer withoutHostsConf(ServerAnswer account, const std::string& httpdConfPath) {
    const std::string own = hostsConfPath(httpdConfPath);
    // Paths in the account are resolved through answerPath before the comparison, for its hosts
    // and its included files alike.
    const auto isOwn = [&](const std::string& path) { return samePath(answerPath(account, path), own); };
    std::erase_if(account.virtualHosts, [&](const VirtualHost& host) { return isOwn(host.file); });
    // The files it includes go with it; the others keep their includers.
    std::vector<int> newIndex(account.includedFiles.size(), -1);
    std::vector<IncludedFile> kept;
    // One pass is enough as long as an includer stands before the files it includes: its newIndex
    // is then settled, with -1 for dropped. If file 1 of 0, 1, 2 is dropped, file 2 moves to index
    // 1, and files that named 2 as their includer now name 1.
    for (std::size_t i = 0; i < account.includedFiles.size(); ++i) {
        IncludedFile file = account.includedFiles[i];
        // The first entry is kept whatever its path; a negative includer means none, so the index
        // is looked up only for the others.
        const bool dropped = (i > 0 && isOwn(file.path)) ||
                             (file.includer >= 0 && newIndex[static_cast<std::size_t>(file.includer)] < 0);
        if (dropped) {
            continue;
        }
        if (file.includer >= 0) {
            file.includer = newIndex[static_cast<std::size_t>(file.includer)];
        }
        newIndex[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(file));
    }
    account.includedFiles = std::move(kept);
    return account;
}

std::optional<std::pair<std::string, NamedSite>> takenHostName(const HostsBasis& basis,
                                                               const std::vector<std::string>& hostNames) {
    // The names form the outer loop, so the answer is the first taken name in the caller's order,
    // not the first site in the configuration.
    for (const auto& host : hostNames) {
        for (const auto& site : basis.names) {
            if (aliasMatches(site.name, host)) {
                return std::pair(host, site);
            }
        }
    }
    return std::nullopt;
}

std::string hostsConfContent(const HostsBasis& basis, const ProjectList& projects,
                             const std::vector<std::string>& hostNames) {
    std::string text;
    const auto line = [&text](std::string_view indent, std::string_view content) {
        text.append(indent).append(content).append(LINE_END);
    };
    for (const auto header : FILE_HEADER) {
        line({}, header);
    }
    std::string heads;
    for (const auto& head : basis.heads) {
        heads.append(heads.empty() ? "" : " ").append(head);
    }
    // This host must come before the projects: the server gives a request that matches no name to
    // the first host at the address, which would otherwise be the first project. It has no
    // DocumentRoot and so inherits the main server's.
    if (!basis.mainHeads.empty()) {
        std::string mainHeads;
        for (const auto& head : basis.mainHeads) {
            mainHeads.append(mainHeads.empty() ? "" : " ").append(head);
        }
        line({}, "<VirtualHost " + mainHeads + ">");
        line(INDENT, "ServerName " + std::string(LOCALHOST));
        line({}, "</VirtualHost>");
    }
    // Projects and names are paired by index, so both lists must be in the same order; whatever
    // the longer one has beyond the other is left out.
    for (std::size_t i = 0; i < projects.size() && i < hostNames.size(); ++i) {
        const std::string root = apacheQuoted(projects[i].src);
        line({}, "<VirtualHost " + heads + ">");
        line(INDENT, "ServerName " + hostNames[i]);
        line(INDENT, "DocumentRoot " + root);
        line(INDENT, "<Directory " + root + ">");
        // The main root's sections do not reach a project in another folder, so its rights are
        // repeated for each one.
        for (const auto& right : basis.rights) {
            line(std::string(INDENT) + std::string(INDENT), right);
        }
        line(INDENT, "</Directory>");
        line({}, "</VirtualHost>");
    }
    return text;
}

std::vector<ProjectHostSite> projectHostSites(const ConfigView& view, const std::string& httpdConfPath) {
    const std::string own = hostsConfPath(httpdConfPath);
    std::vector<ProjectHostSite> sites;
    for (const auto& host : view.hosts) {
        // Asking for a DocumentRoot also leaves out the file's own host for localhost, which is
        // written without one.
        if (!host.serverName || !host.documentRoot || !samePath(view.files[host.file], own)) {
            continue;
        }
        ProjectHostSite site{std::string(bareHostName(*host.serverName)), host.documentRoot->value, {}};
        for (const auto& address : host.addresses) {
            if (const auto listen = parseListen(address)) {
                addOnce(site.ports, listen->port);
            }
        }
        sites.push_back(std::move(site));
    }
    return sites;
}

std::string hostUrl(const std::string& host, int port) {
    return "http://" + host + (port == DEFAULT_HTTP_PORT ? std::string() : ":" + std::to_string(port)) + "/";
}

}  // namespace docroot
