/*
 * Turns a stream of configuration directives into a compact view, and answers questions from it. A
 * reading hands each directive to the builder in file order; the builder keeps the index of the
 * virtual host block now open and files each setting under that block or under the main server.
 * Order therefore matters: a block's head must arrive before its contents and its end after them.
 * A finished view can then be walked again, reading each included file on its own, to tell the
 * include tree without the server. The remaining functions work out document roots, listening
 * addresses and bare host names.
 */
#include "apache/config_view.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "os/file.h"

namespace docroot {

namespace {

// More Include lines than a configuration the tool can tell the tree of
// has; the tree then comes from the server alone.
constexpr std::size_t MAX_VIEW_INCLUDES = 64;
// Levels of inclusion the tool follows itself.
constexpr int MAX_OWN_INCLUDE_DEPTH = 8;

// Adds the files that `view` (of the tree's file `parent`) includes, each
// followed by those it includes; false where one cannot be told.
bool addOwnIncludes(ServerAnswer& tree, std::size_t parent, const ConfigView& view, int depth) {
    if (view.includesLost) {
        return false;
    }
    for (const auto& include : view.includes) {
        // The main file's view comes in at depth 1, so includes are followed for eight levels; a
        // view at depth 9 may exist but must include nothing. This also ends a file that includes
        // itself.
        if (include.paths.size() != 1 || depth > MAX_OWN_INCLUDE_DEPTH) {
            return false;
        }
        const std::string& path = include.paths.front();
        if (!isServerAbsolute(path) || path.find_first_of("*?[") != std::string::npos ||
            path.find("${") != std::string::npos || !os::isRegularFile(path)) {
            return false;
        }
        // The file goes in before its own includes, which keeps the tree in reading order: an
        // include of A, which includes B, then one of C gives A, B, C.
        tree.includedFiles.push_back(
            {path, tree.includedFiles[parent].path, include.line, static_cast<int>(parent)});
        // An index and not a reference, since the recursion appends to the same vector and may
        // move its elements.
        const std::size_t index = tree.includedFiles.size() - 1;
        // Without an answer the child is read alone as file 0, so its own Include lines are the
        // ones its view records.
        const ConfigViewOutcome child = readConfigView(path, nullptr);
        if (!child.read.read || !addOwnIncludes(tree, index, child.view, depth + 1)) {
            return false;
        }
    }
    return true;
}

std::optional<int> parsePort(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be the number: "80x", an empty text, 0 and 65536 all give none.
    if (error != std::errc{} || end != text.data() + text.size() || port <= 0 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

ConfigReadOptions viewReadOptions(const ServerAnswer* answer, bool withErrorLog) {
    ConfigReadOptions options;
    options.directives.assign(std::begin(VIEW_DIRECTIVES), std::end(VIEW_DIRECTIVES));
    if (withErrorLog) {
        options.directives.insert(options.directives.end(), std::begin(ERROR_LOG_DIRECTIVES),
                                  std::end(ERROR_LOG_DIRECTIVES));
    }
    options.sections.assign(std::begin(VIEW_SECTIONS), std::end(VIEW_SECTIONS));
    // Only the pointer is kept, so the answer must outlive the reading that uses these options.
    options.answer = answer;
    return options;
}

std::optional<ListenAddress> parseListen(std::string_view argument) {
    ListenAddress listen;
    std::string_view port = argument;
    // A bracketed address has colons of its own, so the port is sought after "]:". For "[::1]:80"
    // that is found at 4, giving the address "[::1]" and the port "80"; "[::1]" alone gives none.
    if (!argument.empty() && argument.front() == '[') {
        const auto close = argument.find("]:");
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        listen.address = argument.substr(0, close + 1);
        port = argument.substr(close + 2);
    } else if (const auto colon = argument.rfind(':'); colon != std::string_view::npos) {
        listen.address = argument.substr(0, colon);
        port = argument.substr(colon + 1);
    }
    const auto number = parsePort(port);
    if (!number) {
        return std::nullopt;
    }
    listen.port = *number;
    return listen;
}

ConfigViewBuilder::ConfigViewBuilder(std::vector<std::string> files) { view_.files = std::move(files); }

// Settings that can occur once per server overwrite the earlier one, so the last line wins;
// aliases and listens add up.
std::optional<std::size_t> ConfigViewBuilder::take(const ConfigDirective& directive) {
    if (view_.serverRoot != directive.serverRoot) {
        view_.serverRoot = directive.serverRoot;
    }
    if (directive.kind != DirectiveKind::Plain) {
        return directive.name == VIRTUAL_HOST ? takeHostEdge(directive) : host_;
    }
    // Looked up afresh for each directive, because adding a block may move the others.
    HostBlock* host = host_ ? &view_.hosts[*host_] : nullptr;
    const auto& arguments = directive.arguments;
    const bool rootOrDefinition =
        (directive.name == DOCUMENT_ROOT && host == nullptr) || directive.name == DEFINE || directive.name == UNDEFINE;
    // A virtual host around a Define does not count as a condition, but any other followed section
    // does, such as an <IfModule> around it. A DocumentRoot inside a host never reaches this test.
    if (rootOrDefinition && std::any_of(directive.sections.begin(), directive.sections.end(),
                                        [](const ConfigSection& section) { return section.name != VIRTUAL_HOST; })) {
        view_.conditionalMainRoot = true;
    }
    if (directive.name == DOCUMENT_ROOT && !arguments.empty()) {
        takeDocumentRoot(directive, host);
    } else if (directive.name == SERVER_NAME && !arguments.empty()) {
        (host != nullptr ? host->serverName : view_.mainServerName) = arguments[0];
    } else if (directive.name == ERROR_LOG && host == nullptr && !arguments.empty()) {
        view_.mainErrorLog = arguments[0];
    } else if (directive.name == SERVER_ALIAS && host != nullptr) {
        host->aliases.insert(host->aliases.end(), arguments.begin(), arguments.end());
    } else if ((directive.name == INCLUDE || directive.name == INCLUDE_OPTIONAL) && directive.file == 0) {
        takeInclude(directive);
    } else if (directive.name == LISTEN && !arguments.empty()) {
        takeListen(arguments[0]);
    }
    return host_;
}

// A block's head begins it, its end ends it: either stands in the block.
std::optional<std::size_t> ConfigViewBuilder::takeHostEdge(const ConfigDirective& directive) {
    // The new block's index is its place in the list before it is added. It stays open until its
    // end arrives.
    if (directive.kind == DirectiveKind::SectionHead) {
        HostBlock host;
        host.file = directive.file;
        host.firstLine = directive.firstLine;
        host.line = directive.lastLine;
        host.addresses.assign(directive.arguments.begin(), directive.arguments.end());
        host_ = view_.hosts.size();
        view_.hosts.push_back(std::move(host));
        return host_;
    }
    // Hands back the block that ends and leaves none open, so what follows belongs to the main
    // server.
    return std::exchange(host_, std::nullopt);
}

void ConfigViewBuilder::takeDocumentRoot(const ConfigDirective& directive, HostBlock* host) {
    auto& root = host != nullptr ? host->documentRoot : view_.mainDocumentRoot;
    if (!root) {
        root.emplace();
    }
    configPathInto(directive.serverRoot, directive.arguments[0], root->value);
    root->file = directive.file;
    root->line = directive.lastLine;
    // The value above holds the last main root alone, while the keys gather every one seen,
    // including those a later line overrides.
    if (host == nullptr) {
        configPathKeyInto(directive.serverRoot, directive.arguments[0], key_, room_);
        if (view_.mainRootKeys.find(key_) == view_.mainRootKeys.end()) {
            view_.mainRootKeys.insert(key_);
        }
    }
}

void ConfigViewBuilder::takeInclude(const ConfigDirective& directive) {
    // The 65th line is dropped and marks the list as incomplete, which makes the include tree
    // untellable.
    if (view_.includes.size() == MAX_VIEW_INCLUDES) {
        view_.includesLost = true;
        return;
    }
    auto& include = view_.includes.emplace_back();
    include.line = directive.lastLine;
    for (const auto& argument : directive.arguments) {
        include.paths.push_back(configPath(directive.serverRoot, argument));
    }
}

void ConfigViewBuilder::takeListen(std::string_view argument) {
    auto listen = parseListen(argument);
    // Addresses are compared as written: "80" and "*:80" stay two entries, while a second "80" is
    // dropped. An argument without a valid port adds nothing.
    const bool known = listen && std::any_of(view_.listens.begin(), view_.listens.end(), [&](const auto& known) {
                           return known.port == listen->port && known.address == listen->address;
                       });
    if (listen && !known) {
        view_.listens.push_back(std::move(*listen));
    }
}

ConfigViewOutcome readConfigView(LineReader& main, const std::string& mainPath, const ServerAnswer* answer,
                                 bool withErrorLog) {
    ConfigViewOutcome outcome;
    // The builder gets the same file list the reader numbers by, so a directive's file index fits
    // the view's files.
    ConfigViewBuilder builder(configFiles(mainPath, answer));
    outcome.read = readConfig(main, mainPath, viewReadOptions(answer, withErrorLog),
                              [&builder](const ConfigDirective& directive, std::string&) {
                                  builder.take(directive);
                                  // False leaves the directive's lines as they are; this reading
                                  // only collects.
                                  return false;
                              });
    // The view is handed over even when the reading failed, and may then be partial: check `read`
    // first.
    outcome.view = std::move(builder.view());
    return outcome;
}

ConfigViewOutcome readConfigView(const std::string& mainPath, const ServerAnswer* answer, bool withErrorLog) {
    OpenedReader main = openLineReader(mainPath);
    if (!main.opened) {
        ConfigViewOutcome outcome;
        outcome.read.error = std::move(main.error);
        return outcome;
    }
    return readConfigView(main.reader, mainPath, answer, withErrorLog);
}

std::optional<ServerAnswer> ownIncludeTree(const std::string& mainPath, const ConfigView& view) {
    ServerAnswer tree;
    tree.includedFiles.push_back({mainPath, "", 0, -1});
    if (!addOwnIncludes(tree, 0, view, 1)) {
        return std::nullopt;
    }
    return tree;
}

std::optional<std::string> mainDocumentRoot(const ConfigView& view, const ServerAnswer* answer) {
    // An empty root in the answer counts as not given, and the view's own value is used.
    if (answer != nullptr && !answer->mainDocumentRoot.empty()) {
        return answer->mainDocumentRoot;
    }
    if (!view.mainDocumentRoot) {
        return std::nullopt;
    }
    return view.mainDocumentRoot->value;
}

std::optional<std::string> hostDocumentRoot(const ConfigView& view, const HostBlock& host, const ServerAnswer* answer) {
    if (host.documentRoot) {
        return host.documentRoot->value;
    }
    return mainDocumentRoot(view, answer);
}

std::string_view bareHostName(std::string_view name) {
    if (const auto scheme = name.find("://"); scheme != std::string_view::npos) {
        name.remove_prefix(scheme + 3);
    }
    // A port follows the last colon, but for the colons inside an IPv6 address.
    const auto colon = name.rfind(':');
    const auto bracket = name.rfind(']');
    // "example.com:443" loses its port, having a single colon, and "[::1]:80" becomes "[::1]". A
    // bare "::1" stays whole, as its first and last colons differ. An empty name has no colon, so
    // front() is not reached.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket) &&
        (name.front() == '[' || name.find(':') == colon)) {
        name = name.substr(0, colon);
    }
    // The result points into the caller's text and lives no longer than it.
    return name;
}

}  // namespace docroot
