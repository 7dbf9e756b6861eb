// Apache 2.4 server roots in the shapes found on developers' machines, each
// self-contained and run by Debian's apache2 on 127.0.0.1, with two projects
// to switch between. Whether a project is served with its own .htaccess
// honoured shows on `/hello`: only its rewrite rule maps that to its page.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace docroot::testing {

enum class ApacheLayoutKind {
    // WampServer 3: paths from Define'd INSTALL_DIR and SRVROOT, and a
    // <VirtualHost> for localhost in conf/extra/httpd-vhosts.conf holding
    // its own indented DocumentRoot and <Directory> section.
    CurrentWamp,
    // Apache 2.4's own httpd.conf: ${SRVROOT}/htdocs, and a
    // <Directory "${SRVROOT}/cgi-bin"> that must keep its AllowOverride None.
    Apache24Default,
    // WampServer 2: literal paths, "<abs>/www/", and <Directory "cgi-bin">.
    OldWamp2,
    // The root's own section unquoted, in lower case and written out where
    // the root names it through a Define; an alias's folder and a parent
    // folder of another site with quoted sections of their own, which keep
    // their paths.
    ForeignSections,
    // Hosts of other sites: one in httpd.conf at the first column, the
    // first on the localhost host's port; one alone on a second port, which
    // answers localhost there and is left.
    OtherSites,
    // The localhost host's only section for its root unquoted, outside its
    // block, written out with a trailing slash; its root inherits access
    // from a parent section without AllowOverride.
    HostSectionApart,
    // IP-based hosts on 127.0.0.1:PORT in conf/extra/httpd-vhosts.conf: one
    // for localhost serving the main root, one for another site.
    IpBased,
};

inline constexpr ApacheLayoutKind APACHE_LAYOUT_KINDS[] = {
    ApacheLayoutKind::CurrentWamp,     ApacheLayoutKind::Apache24Default, ApacheLayoutKind::OldWamp2,
    ApacheLayoutKind::ForeignSections, ApacheLayoutKind::OtherSites,      ApacheLayoutKind::HostSectionApart};

std::string layoutName(ApacheLayoutKind kind);

// How GoogleTest shows a layout parameter.
inline void PrintTo(ApacheLayoutKind kind, std::ostream* out) { *out << layoutName(kind); }

// A CGI script in the server root's cgi-bin/. It runs only where that
// folder's own <Directory> section opens it: a section rewritten to name a
// project leaves it refused (403).
inline constexpr const char* CGI_SCRIPT_URL = "/cgi-bin/hello.cgi";
inline constexpr const char* CGI_PAGE = "cgi ran\n";

// A URL of another site or folder that a switch must leave answering as it did.
struct OtherUrl {
    std::string host;  // the Host header
    int port = 0;
    std::string path;
};

struct ApacheLayout {
    ApacheLayoutKind kind{};
    fs::path serverRoot;   // holds bin/httpd, conf/, cgi-bin/ and logs/
    fs::path conf;         // serverRoot/conf/httpd.conf; the server's pid file is this path with ".pid" added
    fs::path vhostFile;    // the file holding the localhost <VirtualHost>; empty where there is none
    fs::path initialRoot;  // the document root the layout comes with
    fs::path projectA;     // outside the server root; its folder name holds a space
    fs::path projectB;
    fs::path runDir;  // error log and the server's runtime files
    int port = 0;     // on 127.0.0.1
    // The answer to CGI_SCRIPT_URL as the layout comes: 200, or 403 where
    // its cgi-bin section names the folder relatively, which Apache 2.4
    // applies to no folder.
    int cgiStatus = 200;
    std::vector<OtherUrl> otherUrls;
    // The lines (from 1) of each file that a switch changes; every other
    // byte of the file stays.
    std::map<fs::path, std::vector<int>> switchedLines;
    // What a switch says after the files it changed besides httpd.conf.
    std::string toldAfterSwitch;
};

// The text of the index.html in `root` (the initial root or a project's),
// served at "/" and, through its .htaccess, at "/hello".
std::string pageOf(const fs::path& root);

// Lays out `kind` in `dir`, which must exist, on a port free a moment ago.
// Everything is readable by the server's workers (www-data when run as root).
ApacheLayout buildApacheLayout(ApacheLayoutKind kind, const fs::path& dir);

// A layout in a temporary folder, its server running as the service of the
// stand-in manager on a private bus (with `managerOptions` besides the
// server's), and the tool's folder `work` set up for it: data/httpd.cfg
// names the layout's httpd.conf, data/projects.cfg lists "Project A" and
// "Project B" (menu choices 1 and 2).
struct ServedLayout {
    ScopedTempDir temp;
    ApacheLayout layout;
    fs::path work;
    PrivateBus bus;
    ManagerStandIn manager;

    explicit ServedLayout(ApacheLayoutKind kind, const std::vector<std::string>& managerOptions = {});

    // GET `path` with "Host: localhost", waiting a little for a server that
    // is still coming up.
    HttpAnswer get(const std::string& path) const;

    // The manager's log and the server's error log, for a failure message.
    std::string failureContext() const;
};

}  // namespace docroot::testing
