// The tool's own virtual hosts: docroot-switch-hosts.conf in the folder of
// httpd.conf serves every project at a name under .localhost wherever
// requests for localhost land, and two lines at the end of httpd.conf
// include it. What the file holds comes from the configuration as the
// server reads it without the file: the places where localhost is served,
// and the rights that the main document root's <Directory> sections give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apache/config_reader.h"
#include "apache/config_view.h"
#include "apache/server_answer.h"
#include "os/file.h"
#include "projects/projects.h"
#include "switching/marked_lines.h"

namespace docroot {

inline constexpr std::string_view HOSTS_CONF_NAME = "docroot-switch-hosts.conf";
// The line above the Include at the end of httpd.conf.
inline constexpr std::string_view HOSTS_INCLUDE_COMMENT =
    "# docroot-switch: every project at its own name under .localhost (docroot-switch hosts off removes this "
    "line and the next)";

// The file, in the folder of httpd.conf.
std::string hostsConfPath(const std::string& httpdConfPath);
// The lines at the end of httpd.conf that include it: the comment, then
// the Include.
std::vector<std::string> hostsIncludeLines(const std::string& httpdConfPath);
// Where those two lines stand in the text of httpd.conf.
std::optional<MarkedLines> findHostsInclude(std::string_view httpdConf);
// Whether the file at `path` (httpd.conf, or its new content) holds them:
// whether every project is served at its own name.
os::Result<bool> includesHostsConf(const std::string& path);

// A name or alias of a site of the configuration, the site's own name
// ("" for a host without one), and where the site is defined ("" and 0 for
// the main server).
struct NamedSite {
    std::string name;
    std::string site;
    std::string file;
    int line = 0;
};

// What the tool's file is made of.
struct HostsBasis {
    ConfigReadOutcome read;
    // The addresses of each project's <VirtualHost> head, where requests
    // for localhost land: "*:80", "127.0.0.1:8080".
    std::vector<std::string> heads;
    // Of those, where no host was and the main server answered: the head
    // of the file's first host, for localhost, which serves what the main
    // server serves.
    std::vector<std::string> mainHeads;
    std::vector<int> ports;
    // The Options, AllowOverride and Require lines that the sections of the
    // main document root give it, as written, for each project's folder.
    std::vector<std::string> rights;
    // The names and aliases of the other sites (the main server's name too).
    std::vector<NamedSite> names;
};

// Reads the configuration of `httpdConfPath` with `account` (the server's,
// or none) as the server reads it without the tool's file; `mainFile` is
// read in the place of httpd.conf (its new content during a switch).
HostsBasis readHostsBasis(const std::string& httpdConfPath, const std::string& mainFile, const ServerAnswer* account);

// The server's account without the tool's file: neither it nor its hosts.
ServerAnswer withoutHostsConf(ServerAnswer account, const std::string& httpdConfPath);

// The first of `hostNames` that a site of the configuration answers to
// (its name, or one of its aliases), and that site.
std::optional<std::pair<std::string, NamedSite>> takenHostName(const HostsBasis& basis,
                                                               const std::vector<std::string>& hostNames);

// The file's content: each of `projects` at the host name `hostNames`
// gives in turn.
std::string hostsConfContent(const HostsBasis& basis, const ProjectList& projects,
                             const std::vector<std::string>& hostNames);

// A host of the tool's file as the server reads it.
struct ProjectHostSite {
    std::string host;
    std::string root;
    std::vector<int> ports;
};

// The hosts of the tool's file among those of `view`, read with it.
std::vector<ProjectHostSite> projectHostSites(const ConfigView& view, const std::string& httpdConfPath);

// "http://NAME/", with ":PORT" but for port 80.
std::string hostUrl(const std::string& host, int port);

}  // namespace docroot
