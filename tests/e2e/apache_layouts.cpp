#include "e2e/apache_layouts.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace docroot::testing {

namespace {

constexpr const char* APACHE = "/usr/sbin/apache2";
constexpr const char* MODULES = "/usr/lib/apache2/modules";
constexpr std::chrono::milliseconds PAGE_LIMIT{10000};
constexpr const char* HTACCESS = "RewriteEngine On\nRewriteRule ^hello$ index.html [L]\n";

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// What every layout needs to run here: the modules (by ServerRoot-relative
// paths, as on Windows), the port, the pid file where the stand-in manager
// looks for it, and the user for the workers when run as root.
std::vector<std::string> serverBasics(const ApacheLayout& layout) {
    std::vector<std::string> lines{"Listen 127.0.0.1:" + std::to_string(layout.port)};
    for (const char* module : {"mpm_event", "authz_core", "authz_host", "dir", "alias", "rewrite", "cgid"}) {
        lines.push_back("LoadModule " + std::string(module) + "_module modules/mod_" + module + ".so");
    }
    if (getuid() == 0) {
        lines.insert(lines.end(), {"User www-data", "Group www-data"});
    }
    lines.insert(lines.end(),
                 {"ServerName localhost:" + std::to_string(layout.port), "PidFile \"" + layout.conf.string() + ".pid\"",
                  "DefaultRuntimeDir \"" + layout.runDir.string() + "\"",
                  "ErrorLog \"" + (layout.runDir / "error.log").string() + "\"", "LogLevel warn"});
    return lines;
}

std::vector<std::string> cgiBin(const std::string& scriptAlias, const std::string& directory) {
    return {"<IfModule alias_module>",
            "    ScriptAlias /cgi-bin/ \"" + scriptAlias + "\"",
            "</IfModule>",
            "<Directory \"" + directory + "\">",
            "    AllowOverride None",
            "    Options None",
            "    Require all granted",
            "</Directory>"};
}

void add(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// The number (from 1) of the line of `lines` that is `line`.
int lineOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto found = std::find(lines.begin(), lines.end(), line);
    if (found == lines.end()) {
        throw std::logic_error("no line " + line);
    }
    return static_cast<int>(found - lines.begin()) + 1;
}

// Writes `lines` to `path` and notes which of them a switch changes.
void writeSwitched(ApacheLayout& layout, const fs::path& path, const std::vector<std::string>& lines,
                   const std::vector<std::string>& switched) {
    writeFile(path, joinLines(lines));
    for (const auto& line : switched) {
        layout.switchedLines[path].push_back(lineOf(lines, line));
    }
}

// WampServer 3's httpd.conf and httpd-vhosts.conf, cut to what runs here.
void writeCurrentWamp(ApacheLayout& layout, const fs::path& installDir) {
    std::vector<std::string> conf{
        "Define VERSION_APACHE 2.4.54",
        "Define INSTALL_DIR " + installDir.string(),
        "Define APACHE_DIR ${INSTALL_DIR}/bin/apache/apache${VERSION_APACHE}",
        "Define SRVROOT ${INSTALL_DIR}/bin/apache/apache${VERSION_APACHE}",
        "ServerRoot \"${SRVROOT}\"",
    };
    add(conf, serverBasics(layout));
    add(conf, {"<Directory />", "    AllowOverride none", "    Require all denied", "</Directory>",
               "DocumentRoot \"${INSTALL_DIR}/www\"", "<Directory \"${INSTALL_DIR}/www/\">",
               "    Options +Indexes +FollowSymLinks", "    AllowOverride all", "    Require local", "</Directory>",
               "<IfModule dir_module>", "    DirectoryIndex index.php index.php3 index.html index.htm", "</IfModule>",
               "<Files \".ht*\">", "    Require all denied", "</Files>"});
    add(conf, cgiBin("${SRVROOT}/cgi-bin/", "${SRVROOT}/cgi-bin"));
    add(conf, {"# Virtual hosts", "Include \"${SRVROOT}/conf/extra/httpd-vhosts.conf\""});
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"${INSTALL_DIR}/www\"", "<Directory \"${INSTALL_DIR}/www/\">"});
    writeSwitched(layout, layout.vhostFile, {
                                    "# Virtual Hosts",
                                    "#",
                                    "<VirtualHost *:" + std::to_string(layout.port) + ">",
                                    "  ServerName localhost",
                                    "  ServerAlias localhost",
                                    "  DocumentRoot \"${INSTALL_DIR}/www\"",
                                    "  <Directory \"${INSTALL_DIR}/www/\">",
                                    "    Options +Indexes +Includes +FollowSymLinks",
                                    "    AllowOverride All",
                                    "    Require local",
                                    "  </Directory>",
                                    "</VirtualHost>",
                                },
                  {"  DocumentRoot \"${INSTALL_DIR}/www\"", "  <Directory \"${INSTALL_DIR}/www/\">"});
}

// The httpd.conf Apache 2.4 ships for Windows, its htdocs opened to .htaccess.
void writeApache24Default(ApacheLayout& layout) {
    std::vector<std::string> conf{"Define SRVROOT \"" + layout.serverRoot.string() + "\"", "ServerRoot \"${SRVROOT}\""};
    add(conf, serverBasics(layout));
    add(conf, {"<Directory />", "    AllowOverride none", "    Require all denied", "</Directory>",
               "DocumentRoot \"${SRVROOT}/htdocs\"", "<Directory \"${SRVROOT}/htdocs\">",
               "    Options Indexes FollowSymLinks", "    AllowOverride All", "    Require all granted", "</Directory>",
               "<IfModule dir_module>", "    DirectoryIndex index.html", "</IfModule>", "<Files \".ht*\">",
               "    Require all denied", "</Files>"});
    add(conf, cgiBin("${SRVROOT}/cgi-bin/", "${SRVROOT}/cgi-bin"));
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"${SRVROOT}/htdocs\"", "<Directory \"${SRVROOT}/htdocs\">"});
}

// WampServer 2's httpd.conf: literal paths, the document root with a slash
// at its end, and a cgi-bin section named relatively.
void writeOldWamp2(ApacheLayout& layout) {
    const std::string www = layout.initialRoot.string() + "/";
    std::vector<std::string> conf{"ServerRoot \"" + layout.serverRoot.string() + "\""};
    add(conf, serverBasics(layout));
    add(conf, {"DocumentRoot \"" + www + "\"", "<Directory />", "    Options FollowSymLinks", "    AllowOverride None",
               "    Require all denied", "</Directory>", "<Directory \"" + www + "\">",
               "    Options Indexes FollowSymLinks", "    AllowOverride all", "    Require local", "</Directory>",
               "<IfModule dir_module>", "    DirectoryIndex index.php index.php3 index.html index.htm", "</IfModule>",
               "<FilesMatch \"^\\.ht\">", "    Require all denied", "</FilesMatch>"});
    add(conf, cgiBin("cgi-bin/", "cgi-bin"));
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"" + www + "\"", "<Directory \"" + www + "\">"});
}

// A page of another site or folder, and the URL it is served at.
void writeOtherSite(ApacheLayout& layout, const fs::path& folder, const std::string& file, OtherUrl url) {
    fs::create_directories(folder);
    writeFile(folder / file, "<p>other: " + folder.filename().string() + "</p>\n");
    layout.otherUrls.push_back(std::move(url));
}

// Fault 1: no section of the root's is quoted as the root is written.
void writeForeignSections(ApacheLayout& layout, const fs::path& dir) {
    const std::string root = layout.serverRoot.string();
    std::vector<std::string> conf{"Define SRVROOT \"" + root + "\"", "ServerRoot \"${SRVROOT}\""};
    add(conf, serverBasics(layout));
    add(conf, {"<Directory />", "    AllowOverride none", "    Require all denied", "</Directory>",
               "DocumentRoot \"${SRVROOT}/htdocs\"", "<directory " + root + "/htdocs/>",
               "    Options Indexes FollowSymLinks", "    AllowOverride All", "    Require all granted", "</directory>",
               "<IfModule dir_module>", "    DirectoryIndex index.html", "</IfModule>",
               "Alias /icons/ \"${SRVROOT}/icons/\"", "<Directory \"${SRVROOT}/icons\">", "    Options None",
               "    AllowOverride None", "    Require all granted", "</Directory>",
               "Alias /blog \"" + (dir / "sites" / "blog").string() + "\"",
               "<Directory \"" + (dir / "sites").string() + "\">", "    AllowOverride None", "    Require all granted",
               "</Directory>"});
    add(conf, cgiBin("${SRVROOT}/cgi-bin/", "${SRVROOT}/cgi-bin"));
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"${SRVROOT}/htdocs\"", "<directory " + root + "/htdocs/>"});
    writeOtherSite(layout, layout.serverRoot / "icons", "hello.txt", {"localhost", layout.port, "/icons/hello.txt"});
    writeOtherSite(layout, dir / "sites" / "blog", "index.html", {"localhost", layout.port, "/blog/"});
}

// Fault 2: DocumentRoot lines of other sites' hosts at the first column,
// and a port where only another site's host answers.
void writeOtherSites(ApacheLayout& layout, const fs::path& dir, int secondPort) {
    const std::string root = layout.serverRoot.string();
    const std::string www = layout.initialRoot.string();
    const std::string shop = (dir / "sites" / "shop").string();
    const std::string api = (dir / "sites" / "api").string();
    std::vector<std::string> conf{"ServerRoot \"" + root + "\""};
    add(conf, serverBasics(layout));
    add(conf, {"Listen 127.0.0.1:" + std::to_string(secondPort), "<Directory />", "    AllowOverride None",
               "    Require all denied", "</Directory>", "DocumentRoot \"" + www + "\"", "<Directory \"" + www + "\">",
               "    AllowOverride All", "    Require all granted", "</Directory>", "<IfModule dir_module>",
               "    DirectoryIndex index.html", "</IfModule>"});
    add(conf, cgiBin(root + "/cgi-bin/", root + "/cgi-bin"));
    add(conf, {"<VirtualHost *:" + std::to_string(layout.port) + ">", "ServerName shop.test",
               "DocumentRoot \"" + shop + "\"", "<Directory \"" + shop + "\">", "AllowOverride None",
               "Require all granted", "</Directory>", "</VirtualHost>"});
    const std::string apiHead = "<VirtualHost *:" + std::to_string(secondPort) + ">";
    add(conf, {apiHead, "ServerName api.test", "DocumentRoot \"" + api + "\"", "<Directory \"" + api + "\">",
               "Require all granted", "</Directory>", "</VirtualHost>",
               "Include \"" + layout.vhostFile.string() + "\""});
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"" + www + "\"", "<Directory \"" + www + "\">"});
    writeSwitched(layout, layout.vhostFile,
                  {"<VirtualHost *:" + std::to_string(layout.port) + ">", "    ServerName localhost",
                   "    DocumentRoot \"" + www + "\"", "    <Directory \"" + www + "\">", "        AllowOverride All",
                   "        Require all granted", "    </Directory>", "</VirtualHost>"},
                  {"    DocumentRoot \"" + www + "\"", "    <Directory \"" + www + "\">"});
    writeOtherSite(layout, shop, "index.html", {"shop.test", layout.port, "/"});
    writeOtherSite(layout, api, "index.html", {"api.test", secondPort, "/"});
    layout.otherUrls.push_back({"localhost", secondPort, "/"});
    layout.toldAfterSwitch = "On port " + std::to_string(secondPort) +
                             " localhost is answered by the virtual host api.test (" + layout.conf.string() + ":" +
                             std::to_string(lineOf(conf, apiHead)) + "), which was left as it is.\n";
}

// Fault 3: the host's section of its root apart from its block.
void writeHostSectionApart(ApacheLayout& layout, const fs::path& installDir, const fs::path& dir) {
    const std::string root = layout.serverRoot.string();
    std::vector<std::string> conf{"Define INSTALL_DIR \"" + installDir.string() + "\"", "ServerRoot \"" + root + "\""};
    add(conf, serverBasics(layout));
    add(conf, {"<Directory />", "    AllowOverride none", "    Require all denied", "</Directory>",
               "DocumentRoot \"${INSTALL_DIR}/www\"", "<Directory \"${INSTALL_DIR}\">", "    AllowOverride None",
               "    Require all granted", "</Directory>", "<Directory \"" + (dir / "My Sites").string() + "\">",
               "    AllowOverride None", "    Require all granted", "</Directory>", "<IfModule dir_module>",
               "    DirectoryIndex index.html", "</IfModule>", "Alias /tools \"${INSTALL_DIR}/tools\""});
    add(conf, cgiBin(root + "/cgi-bin/", root + "/cgi-bin"));
    add(conf, {"Include \"" + layout.vhostFile.string() + "\""});
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"${INSTALL_DIR}/www\""});
    const std::string section = "<Directory " + installDir.string() + "/www/>";
    writeSwitched(layout, layout.vhostFile,
                  {"<VirtualHost *:" + std::to_string(layout.port) + ">", "\tServerName localhost",
                   "\tDocumentRoot \"${INSTALL_DIR}/www\"", "</VirtualHost>", "", section, "\tAllowOverride All",
                   "</Directory>"},
                  {"\tDocumentRoot \"${INSTALL_DIR}/www\"", section});
    writeOtherSite(layout, installDir / "tools", "index.html", {"localhost", layout.port, "/tools/"});
}

// Hosts on the connection's own address, which shut out every *:PORT host.
void writeIpBased(ApacheLayout& layout, const fs::path& dir) {
    const std::string root = layout.serverRoot.string();
    const std::string www = layout.initialRoot.string();
    const std::string docs = (dir / "sites" / "docs").string();
    const std::string address = "127.0.0.1:" + std::to_string(layout.port);
    std::vector<std::string> conf{"ServerRoot \"" + root + "\""};
    add(conf, serverBasics(layout));
    add(conf, {"<Directory />", "    AllowOverride None", "    Require all denied", "</Directory>",
               "DocumentRoot \"" + www + "\"", "<Directory \"" + www + "\">", "    Options FollowSymLinks",
               "    AllowOverride All", "    Require all granted", "</Directory>", "<IfModule dir_module>",
               "    DirectoryIndex index.html", "</IfModule>"});
    add(conf, cgiBin(root + "/cgi-bin/", root + "/cgi-bin"));
    add(conf, {"Include \"" + layout.vhostFile.string() + "\""});
    writeSwitched(layout, layout.conf, conf, {"DocumentRoot \"" + www + "\"", "<Directory \"" + www + "\">"});
    writeSwitched(layout, layout.vhostFile,
                  {"<VirtualHost " + address + ">", "    ServerName localhost", "    DocumentRoot \"" + www + "\"",
                   "</VirtualHost>", "<VirtualHost " + address + ">", "    ServerName docs.test",
                   "    DocumentRoot \"" + docs + "\"", "    <Directory \"" + docs + "\">",
                   "        Require all granted", "    </Directory>", "</VirtualHost>"},
                  {"    DocumentRoot \"" + www + "\""});
    writeOtherSite(layout, docs, "index.html", {"docs.test", layout.port, "/"});
}

void writeSite(const fs::path& root) {
    fs::create_directories(root);
    writeFile(root / "index.html", pageOf(root));
    writeFile(root / ".htaccess", HTACCESS);
}

// The server's workers run as another user: every folder must be open to
// them and every file readable.
void openToWorkers(const fs::path& dir) {
    fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_symlink()) {
            continue;
        }
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
                        fs::perm_options::add);
    }
}

}  // namespace

std::string layoutName(ApacheLayoutKind kind) {
    switch (kind) {
        case ApacheLayoutKind::CurrentWamp:
            return "CurrentWamp";
        case ApacheLayoutKind::Apache24Default:
            return "Apache24Default";
        case ApacheLayoutKind::OldWamp2:
            return "OldWamp2";
        case ApacheLayoutKind::ForeignSections:
            return "ForeignSections";
        case ApacheLayoutKind::OtherSites:
            return "OtherSites";
        case ApacheLayoutKind::HostSectionApart:
            return "HostSectionApart";
        case ApacheLayoutKind::IpBased:
            return "IpBased";
    }
    throw std::logic_error("unknown layout");
}

std::string pageOf(const fs::path& root) { return "<p>served from " + root.filename().string() + "</p>\n"; }

ApacheLayout buildApacheLayout(ApacheLayoutKind kind, const fs::path& dir) {
    ApacheLayout layout;
    layout.kind = kind;
    layout.port = freeLocalPort();
    layout.projectA = dir / "My Sites" / "project a";
    layout.projectB = dir / "My Sites" / "project b";
    fs::path installDir;
    switch (kind) {
        case ApacheLayoutKind::CurrentWamp:
            installDir = dir / "wamp64";
            layout.serverRoot = installDir / "bin" / "apache" / "apache2.4.54";
            layout.initialRoot = installDir / "www";
            layout.vhostFile = layout.serverRoot / "conf" / "extra" / "httpd-vhosts.conf";
            break;
        case ApacheLayoutKind::Apache24Default:
            layout.serverRoot = dir / "Apache24";
            layout.initialRoot = layout.serverRoot / "htdocs";
            break;
        case ApacheLayoutKind::OldWamp2:
            layout.serverRoot = dir / "wamp" / "bin" / "apache" / "apache2.4.9";
            layout.initialRoot = dir / "wamp" / "www";
            layout.cgiStatus = 403;
            break;
        case ApacheLayoutKind::ForeignSections:
            layout.serverRoot = dir / "Apache24";
            layout.initialRoot = layout.serverRoot / "htdocs";
            break;
        case ApacheLayoutKind::OtherSites:
            layout.serverRoot = dir / "Apache24";
            layout.initialRoot = dir / "www";
            layout.vhostFile = layout.serverRoot / "conf" / "extra" / "httpd-vhosts.conf";
            break;
        case ApacheLayoutKind::HostSectionApart:
            installDir = dir / "wamp64";
            layout.serverRoot = installDir / "bin" / "apache" / "apache2.4.58";
            layout.initialRoot = installDir / "www";
            layout.vhostFile = layout.serverRoot / "conf" / "extra" / "httpd-vhosts.conf";
            break;
        case ApacheLayoutKind::IpBased:
            layout.serverRoot = dir / "Apache24";
            layout.initialRoot = dir / "www";
            layout.vhostFile = layout.serverRoot / "conf" / "extra" / "httpd-vhosts.conf";
            break;
    }
    layout.conf = layout.serverRoot / "conf" / "httpd.conf";
    layout.runDir = layout.serverRoot / "logs";

    fs::create_directories(layout.serverRoot / "conf" / "extra");
    fs::create_directories(layout.serverRoot / "bin");
    fs::create_directories(layout.runDir);
    fs::create_symlink(APACHE, layout.serverRoot / "bin" / "httpd");
    fs::create_directory_symlink(MODULES, layout.serverRoot / "modules");
    fs::create_directories(layout.serverRoot / "cgi-bin");
    writeFile(layout.serverRoot / "cgi-bin" / "hello.cgi",
              std::string("#!/bin/sh\nprintf 'Content-Type: text/plain\\n\\n%s' '") + CGI_PAGE + "'\n");
    fs::permissions(layout.serverRoot / "cgi-bin" / "hello.cgi",
                    fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    for (const auto& root : {layout.initialRoot, layout.projectA, layout.projectB}) {
        writeSite(root);
    }
    switch (kind) {
        case ApacheLayoutKind::CurrentWamp:
            writeCurrentWamp(layout, installDir);
            break;
        case ApacheLayoutKind::Apache24Default:
            writeApache24Default(layout);
            break;
        case ApacheLayoutKind::OldWamp2:
            writeOldWamp2(layout);
            break;
        case ApacheLayoutKind::ForeignSections:
            writeForeignSections(layout, dir);
            break;
        case ApacheLayoutKind::OtherSites: {
            int secondPort = freeLocalPort();
            while (secondPort == layout.port) {
                secondPort = freeLocalPort();
            }
            writeOtherSites(layout, dir, secondPort);
            break;
        }
        case ApacheLayoutKind::HostSectionApart:
            writeHostSectionApart(layout, installDir, dir);
            break;
        case ApacheLayoutKind::IpBased:
            writeIpBased(layout, dir);
            break;
    }
    openToWorkers(dir);
    return layout;
}

ServedLayout::ServedLayout(ApacheLayoutKind kind, const std::vector<std::string>& managerOptions)
    : layout(buildApacheLayout(kind, temp.path)), work(temp.path / "tool") {
    fs::create_directories(work / "data");
    writeFile(work / "data" / "httpd.cfg", layout.conf.string() + "\n");
    writeFile(work / "data" / "projects.cfg", "{PROJECT_NAME} Project A\n{PROJECT_SRC} " + layout.projectA.string() +
                                                  "\n{PROJECT_NAME} Project B\n{PROJECT_SRC} " +
                                                  layout.projectB.string() + "\n");
    startPrivateBus(bus, temp.path);
    std::vector<std::string> options{"--apache-conf", layout.conf.string()};
    options.insert(options.end(), managerOptions.begin(), managerOptions.end());
    startManagerStandIn(manager, bus, temp.path, options);
}

HttpAnswer ServedLayout::get(const std::string& path) const {
    const auto deadline = std::chrono::steady_clock::now() + PAGE_LIMIT;
    for (;;) {
        HttpAnswer answer = httpGetFor(layout.port, path);
        if (answer.status != 0 || std::chrono::steady_clock::now() > deadline) {
            return answer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string ServedLayout::failureContext() const {
    std::string context = "\n--- manager log:\n";
    for (const auto& line : managerEvents(manager)) {
        context += line + "\n";
    }
    const fs::path errorLog = layout.runDir / "error.log";
    if (fs::exists(errorLog)) {
        context += "--- apache error log:\n" + readFile(errorLog);
    }
    return context;
}

}  // namespace docroot::testing
