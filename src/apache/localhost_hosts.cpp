#include "apache/localhost_hosts.h"

#include <algorithm>
#include <charconv>

#include "apache/config_paths.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view ANY_ADDRESS = "*";
constexpr std::string_view IPV4_LOOPBACK = "127.0.0.1";
constexpr std::string_view IPV6_LOOPBACK = "[::1]";

// An IPv6 address of every interface: "[::]", "[::0]" and the like.
bool isIpv6Wildcard(std::string_view address) {
    return address.size() > 2 && address.front() == '[' && address.back() == ']' &&
           address.substr(1, address.size() - 2).find_first_not_of(":0") == std::string_view::npos;
}

// An address of a <VirtualHost> head or a Listen directive as the server
// lists it: every wildcard as "*", and localhost as the address the server
// takes for it.
std::string normalAddress(std::string_view address) {
    if (address.empty() || address == "*" || address == "_default_" || address == "0.0.0.0" ||
        isIpv6Wildcard(address)) {
        return std::string(ANY_ADDRESS);
    }
    if (equalsNoCase(address, "localhost")) {
        return std::string(IPV4_LOOPBACK);
    }
    return std::string(address);
}

// "ADDRESS[:PORT]" of a <VirtualHost> head: the port "*" or left out for
// every port.
std::pair<std::string, int> headAddress(std::string_view text) {
    const auto bracket = text.rfind(']');
    const auto colon = text.rfind(':');
    int port = ANY_PORT;
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const std::string_view number = text.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc{} && end == number.data() + number.size()) {
            port = value;
        }
        text = text.substr(0, colon);
    }
    return {normalAddress(text), port};
}

// The address and port of the groups that may take a connection to `place`,
// the most specific first.
std::array<std::pair<std::string, int>, 4> placeKeys(const LocalPlace& place) {
    return {{{place.address, place.port},
             {place.address, ANY_PORT},
             {std::string(ANY_ADDRESS), place.port},
             {std::string(ANY_ADDRESS), ANY_PORT}}};
}

}  // namespace

bool aliasMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // On a mismatch after a '*', that '*' takes one more character.
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

LocalhostChooser::LocalhostChooser(const ConfigView& view, const ServerAnswer* answer) : view_(view), answer_(answer) {
    if (answer == nullptr) {
        return;
    }
    std::map<std::string_view, std::size_t, std::less<>> fileIndex;
    for (std::size_t i = 0; i < answer->includedFiles.size(); ++i) {
        fileIndex.emplace(answer->includedFiles[i].path, i);
    }
    for (const auto& host : answer->virtualHosts) {
        Entry entry{host.address, host.port, host.serverName, host.aliases, std::nullopt, host.file, host.line};
        const auto file = fileIndex.find(host.file);
        if (file != fileIndex.end()) {
            entriesAt_[{file->second, host.line}].push_back(entries_.size());
        }
        addEntry(std::move(entry));
    }
}

void LocalhostChooser::addEntry(Entry entry) {
    Group& group = groups_[{entry.address, entry.port}];
    const std::size_t index = entries_.size();
    entries_.push_back(std::move(entry));
    refresh(group);
    group.entries.push_back(index);
    for (std::size_t name = 0; name < group.firstNamed.size(); ++name) {
        if (!group.firstNamed[name] && hasName(entries_[index], LOCALHOST_NAMES[name])) {
            group.firstNamed[name] = index;
        }
    }
}

bool LocalhostChooser::hasName(const Entry& entry, std::string_view name) const {
    return equalsNoCase(nameOf(entry), name) ||
           std::any_of(entry.aliases.begin(), entry.aliases.end(),
                       [name](const std::string& alias) { return aliasMatches(alias, name); });
}

// The hosts without a name of their own go by the main server's, which a
// later ServerName may change.
void LocalhostChooser::refresh(Group& group) const {
    const std::string mainName = view_.mainServerName ? std::string(bareHostName(*view_.mainServerName)) : "";
    if (group.mainName == mainName) {
        return;
    }
    group.mainName = mainName;
    for (std::size_t name = 0; name < group.firstNamed.size(); ++name) {
        const auto first = std::find_if(group.entries.begin(), group.entries.end(), [&](std::size_t index) {
            return hasName(entries_[index], LOCALHOST_NAMES[name]);
        });
        group.firstNamed[name] = first == group.entries.end() ? std::nullopt : std::optional<std::size_t>(*first);
    }
}

void LocalhostChooser::blockStarted(std::size_t block) {
    if (answer_ == nullptr) {
        return;
    }
    const HostBlock& host = view_.hosts[block];
    const auto matched = entriesAt_.find({host.file, host.line});
    if (matched != entriesAt_.end()) {
        for (const std::size_t entry : matched->second) {
            entries_[entry].block = block;
        }
    }
}

// Without an answer, a block's host is listed on each address of its head.
bool LocalhostChooser::servesMainSite(const Entry& entry) const {
    if (!entry.block) {
        return false;
    }
    const HostBlock& host = view_.hosts[*entry.block];
    if (!host.documentRoot) {
        return false;  // named for a site of its own, whose root the main server's stands for
    }
    const std::string key = configPathKey({}, host.documentRoot->value);
    return view_.mainRootKeys.count(key) > 0 || (answer_ != nullptr && !answer_->mainDocumentRoot.empty() &&
                                                 key == configPathKey({}, answer_->mainDocumentRoot));
}

std::vector<LocalhostChooser::Entry> LocalhostChooser::entriesOf(std::size_t block) const {
    const HostBlock& host = view_.hosts[block];
    std::vector<Entry> entries;
    for (const auto& address : host.addresses) {
        auto [normal, port] = headAddress(address);
        entries.push_back(
            {std::move(normal), port, std::nullopt, host.aliases, block, view_.files[host.file], host.line});
    }
    return entries;
}

void LocalhostChooser::blockRead(std::size_t block) {
    if (answer_ != nullptr) {
        return;
    }
    if (added_.size() <= block) {
        added_.resize(block + 1);
    }
    if (!added_[block]) {
        added_[block] = true;
        for (auto& entry : entriesOf(block)) {
            addEntry(std::move(entry));
        }
    }
}

std::string LocalhostChooser::nameOf(const Entry& entry) const {
    if (entry.name) {
        return *entry.name;
    }
    if (entry.block && view_.hosts[*entry.block].serverName) {
        return std::string(bareHostName(*view_.hosts[*entry.block].serverName));
    }
    return view_.mainServerName ? std::string(bareHostName(*view_.mainServerName)) : std::string();
}

bool LocalhostChooser::hasOwnName(const Entry& entry) const {
    // A block not read cannot be looked into: it counts as named.
    return !entry.block || view_.hosts[*entry.block].serverName.has_value();
}

std::vector<LocalPlace> LocalhostChooser::reachablePlaces() const {
    std::vector<LocalPlace> places;
    const auto add = [&places](std::string_view address, int port) {
        LocalPlace place{std::string(address), port};
        if (std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(std::move(place));
        }
    };
    // A socket on every IPv6 address takes IPv4 connections too, as the
    // server sets it up by default on Linux.
    for (const auto& listen : view_.listens) {
        const std::string_view address = listen.address;
        const bool both =
            address.empty() || address == "*" || isIpv6Wildcard(address) || equalsNoCase(address, "localhost");
        if (both || address == "0.0.0.0" || address == IPV4_LOOPBACK) {
            add(IPV4_LOOPBACK, listen.port);
        }
        if (both || address == IPV6_LOOPBACK) {
            add(IPV6_LOOPBACK, listen.port);
        }
    }
    if (view_.listens.empty()) {
        for (const auto& [key, group] : groups_) {
            add(IPV4_LOOPBACK, key.second);
            add(IPV6_LOOPBACK, key.second);
        }
    }
    return places;
}

// The hosts among which the server chooses by name for a connection: those
// on its own address and port, else on its address and every port, else
// on every address and its port, else on every address and port.
LocalhostChooser::Group* LocalhostChooser::groupFor(const LocalPlace& place) const {
    for (const auto& key : placeKeys(place)) {
        const auto group = groups_.find(key);
        if (group != groups_.end()) {
            return &group->second;
        }
    }
    return nullptr;
}

std::vector<std::size_t> LocalhostChooser::answering(Group& group, std::optional<std::size_t>& other) const {
    refresh(group);
    // The first host whose name or alias matches takes the requests with that name.
    std::vector<std::size_t> named;
    for (const auto& first : group.firstNamed) {
        if (first && std::find(named.begin(), named.end(), *first) == named.end()) {
            named.push_back(*first);
        }
    }
    if (!named.empty() || group.entries.empty()) {
        return named;
    }
    const Entry& first = entries_[group.entries.front()];
    if (hasOwnName(first) && !servesMainSite(first)) {
        other = group.entries.front();
        return {};
    }
    return {group.entries.front()};
}

bool LocalhostChooser::wouldAnswer(const Entry& entry, Group* group) const {
    if (group == nullptr || group->entries.empty()) {
        return !hasOwnName(entry) || servesMainSite(entry) ||
               std::any_of(std::begin(LOCALHOST_NAMES), std::end(LOCALHOST_NAMES),
                           [&](std::string_view name) { return hasName(entry, name); });
    }
    refresh(*group);
    for (std::size_t name = 0; name < group->firstNamed.size(); ++name) {
        if (!group->firstNamed[name] && hasName(entry, LOCALHOST_NAMES[name])) {
            return true;
        }
    }
    return false;
}

bool LocalhostChooser::answersLocalhost(std::size_t block) const {
    if (answer_ == nullptr && (block >= added_.size() || !added_[block])) {
        // Not in the table yet: as the last host of the groups it joins.
        for (const auto& entry : entriesOf(block)) {
            auto places = reachablePlaces();
            if (view_.listens.empty()) {
                places.push_back({std::string(IPV4_LOOPBACK), entry.port});
                places.push_back({std::string(IPV6_LOOPBACK), entry.port});
            }
            for (const auto& place : places) {
                // The entry is chosen where no group more specific than its own exists.
                for (const auto& key : placeKeys(place)) {
                    const auto group = groups_.find(key);
                    if (key.first == entry.address && key.second == entry.port) {
                        if (wouldAnswer(entry, group == groups_.end() ? nullptr : &group->second)) {
                            return true;
                        }
                        break;
                    }
                    if (group != groups_.end()) {
                        break;
                    }
                }
            }
        }
        return false;
    }
    for (const auto& place : reachablePlaces()) {
        Group* group = groupFor(place);
        if (group == nullptr) {
            continue;
        }
        std::optional<std::size_t> other;
        for (const std::size_t entry : answering(*group, other)) {
            if (entries_[entry].block == block) {
                return true;
            }
        }
    }
    return false;
}

void LocalhostChooser::addMacroHost(LocalhostHosts& result, MacroUse use, const Entry& entry,
                                    const LocalPlace& place) const {
    auto host = std::find_if(result.macroHosts.begin(), result.macroHosts.end(), [&](const MacroHost& known) {
        return known.use.usedIn == use.usedIn && known.use.usedAt == use.usedAt && known.line == entry.line;
    });
    if (host == result.macroHosts.end()) {
        host = result.macroHosts.insert(result.macroHosts.end(),
                                        MacroHost{std::move(use), entry.line, {}, {}, nameOf(entry)});
    }
    const std::string address = entry.address + ":" + (entry.port == ANY_PORT ? "*" : std::to_string(entry.port));
    if (std::find(host->addresses.begin(), host->addresses.end(), address) == host->addresses.end()) {
        host->addresses.push_back(address);
    }
    host->places.push_back(place);
}

LocalhostHosts LocalhostChooser::result() const {
    LocalhostHosts result;
    for (const auto& place : reachablePlaces()) {
        LocalLanding& landing = result.landings.emplace_back(LocalLanding{place, std::nullopt});
        for (const auto& key : placeKeys(place)) {
            if (groups_.count(key) > 0) {
                landing.group = key;
                break;
            }
        }
        Group* group = groupFor(place);
        if (group == nullptr) {
            continue;  // the main server answers
        }
        std::optional<std::size_t> other;
        for (const std::size_t index : answering(*group, other)) {
            const Entry& entry = entries_[index];
            if (!entry.block) {
                // A macro's, which the reading does not expand; any other was
                // not read: the configuration changed since the server's answer.
                if (auto use = parseMacroUse(entry.file)) {
                    addMacroHost(result, std::move(*use), entry, place);
                }
                continue;
            }
            auto host = std::find_if(result.hosts.begin(), result.hosts.end(),
                                     [&entry](const LocalhostHost& known) { return known.block == *entry.block; });
            if (host == result.hosts.end()) {
                host = result.hosts.insert(result.hosts.end(), LocalhostHost{*entry.block, {}, nameOf(entry)});
            }
            host->places.push_back(place);
        }
        if (other) {
            const Entry& entry = entries_[*other];
            const bool known =
                std::any_of(result.otherSites.begin(), result.otherSites.end(), [&](const OtherSiteHost& site) {
                    return site.place.port == place.port && site.file == entry.file && site.line == entry.line;
                });
            if (!known) {
                result.otherSites.push_back({place, nameOf(entry), entry.file, entry.line});
            }
        }
    }
    std::sort(result.hosts.begin(), result.hosts.end(),
              [](const LocalhostHost& a, const LocalhostHost& b) { return a.block < b.block; });
    return result;
}

LocalhostHosts localhostHostsOf(const ConfigView& view, const ServerAnswer* answer) {
    LocalhostChooser chooser(view, answer);
    for (std::size_t block = 0; block < view.hosts.size(); ++block) {
        chooser.blockStarted(block);
        chooser.blockRead(block);
    }
    return chooser.result();
}

std::optional<std::string> followedRoot(const ConfigView& view, const ServerAnswer* answer,
                                        const LocalhostHosts& hosts) {
    if (!view.mainDocumentRoot) {
        for (const auto& host : hosts.hosts) {
            if (const auto& own = view.hosts[host.block].documentRoot) {
                return own->value;
            }
        }
    }
    return mainDocumentRoot(view, answer);
}

}  // namespace docroot
