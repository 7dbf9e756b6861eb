// A plain version of what a switch does to an httpd.conf read alone: the
// whole text in memory, its lines joined where continued and read word by
// word, every fact gathered first, then the rules applied line by line. For
// tests of the rewrite that streams, copies runs of lines at once and
// decides as it reads. (Which hosts answer localhost, and how paths
// compare, have tests of their own: the reference asks the tool.)
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apache/config_reader.h"
#include "apache/config_view.h"
#include "apache/localhost_hosts.h"
#include "apache/vocabulary.h"
#include "text/line_reader.h"

namespace docroot::testing {

struct ReferenceLine {
    std::size_t first = 0;  // physical lines, from 0
    std::size_t last = 0;
    std::string text;  // joined
};

inline bool referenceSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The words of a line as the server splits it.
inline std::vector<std::string> referenceWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && referenceSpace(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            return words;
        }
        std::string word;
        const char quote = text[at] == '"' || text[at] == '\'' ? text[at] : '\0';
        at += quote != '\0' ? 1 : 0;
        while (at < text.size() && (quote != '\0' ? text[at] != quote : !referenceSpace(text[at]))) {
            if (text[at] == '\\' && at + 1 < text.size() &&
                (text[at + 1] == '\\' || (quote != '\0' && text[at + 1] == quote))) {
                ++at;
            }
            word += text[at++];
        }
        at += quote != '\0' && at < text.size() ? 1 : 0;
        words.push_back(word);
    }
}

inline std::string referenceResolved(std::string_view text, const std::map<std::string, std::string>& defines) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto close = text.compare(at, 2, "${") == 0 ? text.find('}', at) : std::string_view::npos;
        const std::string name(close == std::string_view::npos ? "" : text.substr(at + 2, close - at - 2));
        if (close != std::string_view::npos && defines.count(name) > 0) {
            out += defines.at(name);
            at = close + 1;
        } else {
            out += text[at++];
        }
    }
    return out;
}

inline std::string referenceLower(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) {
        c = lowerAscii(c);
    }
    return lower;
}

inline std::string referenceRewrite(std::string_view text, std::string_view project) {
    // Physical lines with their ends; a byte order mark is no part of a line.
    std::vector<std::string_view> physical;
    const std::size_t mark = text.starts_with(UTF8_BYTE_ORDER_MARK) ? UTF8_BYTE_ORDER_MARK.size() : 0;
    for (std::size_t from = mark; from < text.size();) {
        const auto lineFeed = text.find('\n', from);
        const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        physical.push_back(text.substr(from, end - from));
        from = end;
    }
    std::vector<ReferenceLine> logical;
    bool open = false;  // the last line goes on
    for (std::size_t i = 0; i < physical.size(); ++i) {
        std::string_view content = physical[i];
        const bool lineFeed = content.ends_with('\n');
        content.remove_suffix(lineFeed ? 1 : 0);
        std::string_view beforeCr = content;
        beforeCr.remove_suffix(lineFeed && beforeCr.ends_with('\r') ? 1 : 0);
        const bool continued = lineFeed && beforeCr.ends_with('\\');
        if (!open) {
            logical.push_back({i, i, ""});
        }
        logical.back().last = i;
        logical.back().text += continued ? beforeCr.substr(0, beforeCr.size() - 1) : content;
        open = continued;
    }

    // Every fact first: each line's words, sections and block, the view.
    struct Read {
        std::vector<std::string> words;
        std::string name;
        std::string serverRoot;
        int block = -1;
    };
    std::vector<Read> reads(logical.size());
    std::map<std::string, std::string> defines;
    std::string serverRoot;
    std::vector<std::string> sections;
    ConfigView view;
    view.files = {"httpd.conf"};
    std::set<std::string> mainRoots;  // the keys of every main DocumentRoot
    int block = -1;
    for (std::size_t i = 0; i < logical.size(); ++i) {
        std::string_view body = logical[i].text;
        while (!body.empty() && referenceSpace(body.front())) {
            body.remove_prefix(1);
        }
        if (body.empty() || body.front() == '#') {
            continue;
        }
        Read& read = reads[i];
        read.words = referenceWords(referenceResolved(body, defines));
        if (read.words.empty()) {
            continue;
        }
        read.name = referenceLower(read.words.front());
        read.words.erase(read.words.begin());
        if (read.name.size() > 1 && read.name[0] == '<' && read.name[1] != '/') {
            // A head's words end at its last '>'.
            std::string rest = referenceResolved(body, defines);
            rest = rest.substr(0, rest.rfind('>'));
            read.words = referenceWords(rest);
            read.words.erase(read.words.begin());
            if (read.name.ends_with('>')) {
                read.name.pop_back();
            }
        }
        read.serverRoot = serverRoot;
        read.block = block;
        const auto& words = read.words;
        if (read.name == "<virtualhost") {
            view.hosts.push_back({0,
                                  static_cast<int>(logical[i].first) + 1,
                                  static_cast<int>(logical[i].last) + 1,
                                  words,
                                  std::nullopt,
                                  {},
                                  std::nullopt});
            block = static_cast<int>(view.hosts.size()) - 1;
        } else if (read.name == "</virtualhost" || read.name == "</virtualhost>") {
            block = -1;
        } else if (read.name == "define" && words.size() >= 2) {
            defines[words[0]] = words[1];
        } else if (read.name == "undefine" && !words.empty()) {
            defines.erase(words[0]);
        } else if (read.name == "serverroot" && !words.empty()) {
            serverRoot = words[0];
        } else if (read.name == "documentroot" && !words.empty()) {
            const PlacedValue root{configPath(serverRoot, words[0]), 0, static_cast<int>(logical[i].last) + 1};
            if (block >= 0) {
                view.hosts[static_cast<std::size_t>(block)].documentRoot = root;
            } else {
                view.mainDocumentRoot = root;
                mainRoots.insert(configPathKey(serverRoot, words[0]));
            }
        } else if (read.name == "servername" && !words.empty()) {
            (block >= 0 ? view.hosts[static_cast<std::size_t>(block)].serverName : view.mainServerName) = words[0];
        } else if (read.name == "serveralias" && block >= 0) {
            auto& aliases = view.hosts[static_cast<std::size_t>(block)].aliases;
            aliases.insert(aliases.end(), words.begin(), words.end());
        } else if (read.name == "listen" && !words.empty()) {
            if (const auto listen = parseListen(words[0])) {
                view.listens.push_back(*listen);
            }
        }
    }
    // A default host that serves one of the main server's roots serves the main site.
    view.mainRootKeys.insert(mainRoots.begin(), mainRoots.end());
    const std::string lastMain = view.mainDocumentRoot ? view.mainDocumentRoot->value : "";
    std::map<int, std::string> hostRoots;  // of the hosts for localhost
    std::set<std::string> allRoots = mainRoots;
    for (const auto& host : localhostHostsOf(view, nullptr).hosts) {
        const auto& own = view.hosts[host.block].documentRoot;
        const std::string root = own ? own->value : lastMain;
        hostRoots[static_cast<int>(host.block)] = root.empty() ? "" : configPathKey({}, root);
        if (!root.empty()) {
            allRoots.insert(configPathKey({}, root));
        }
    }

    // The rules, line by line.
    std::string out(text.substr(0, mark));
    const std::string quoted = apacheQuoted(project);
    for (std::size_t i = 0; i < logical.size(); ++i) {
        const Read& read = reads[i];
        bool changes = false;
        if (read.name == "documentroot" && !read.words.empty()) {
            changes = read.block < 0 || hostRoots.count(read.block) > 0;
        } else if (read.name == "<directory" && !read.words.empty() && read.words[0] != "~") {
            const std::string key = configPathKey(read.serverRoot, read.words[0]);
            const auto host = hostRoots.find(read.block);
            changes = read.block < 0 ? allRoots.count(key) > 0
                                     : host != hostRoots.end() && !host->second.empty() && host->second == key;
        }
        if (!changes) {
            for (std::size_t line = logical[i].first; line <= logical[i].last; ++line) {
                out += physical[line];
            }
            continue;
        }
        const auto endOf = [](std::string_view line) {
            return line.ends_with("\r\n") ? "\r\n" : line.ends_with('\n') ? "\n" : "";
        };
        const std::string_view first = physical[logical[i].first];
        const std::string_view joined = logical[i].text;
        const std::size_t indent = first.find_first_not_of(" \t\v\f");
        const std::size_t name = joined.find_first_not_of(" \t\v\f\r\n");
        const std::size_t nameEnd = std::min(joined.size(), joined.find_first_of(" \t\v\f\r\n", name));
        out += first.substr(0, std::min(indent, first.size()));
        out += joined.substr(name, nameEnd - name);
        out += " " + quoted + (read.name == "<directory" ? ">" : "") + endOf(first);
        for (std::size_t line = logical[i].first + 1; line <= logical[i].last; ++line) {
            out += endOf(physical[line]);
        }
    }
    return out;
}

}  // namespace docroot::testing
