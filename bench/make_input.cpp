// Writes the benchmark's input files to standard output, the same bytes on
// every machine and every run:
//   make_input conf BYTES      an httpd.conf of exactly BYTES bytes
//   make_input projects COUNT  a project file of COUNT entries
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <string_view>

namespace {

// splitmix64: tiny, and its sequence is fixed by the seed alone, unlike the
// standard library's distributions.
struct Random {
    std::uint64_t state = 0x5eed'd0c'2007ULL;
};

std::uint64_t nextRandom(Random& random) {
    std::uint64_t z = (random.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::size_t pick(Random& random, std::size_t count) { return static_cast<std::size_t>(nextRandom(random) % count); }

template <std::size_t N>
std::string_view pickFrom(Random& random, const std::array<std::string_view, N>& choices) {
    return choices[pick(random, N)];
}

constexpr std::array<std::string_view, 24> WORDS = {
    "the",     "server",  "directory", "module",  "request", "file",   "of",       "to",
    "and",     "access",  "is",        "be",      "default", "log",    "options",  "which",
    "content", "will",    "for",       "client",  "you",     "path",   "settings", "configuration"};

constexpr std::array<std::string_view, 20> MODULES = {
    "access_compat", "actions", "alias",   "allowmethods", "auth_basic", "authn_core", "authn_file",
    "authz_core",    "authz_groupfile", "authz_host", "autoindex", "cache", "dir", "env", "headers",
    "include",       "mime",   "negotiation", "rewrite", "setenvif"};

constexpr std::array<std::string_view, 16> DIRECTIVES = {
    "ServerRoot \"c:/wamp/bin/apache/apache2.4.58\"",
    "Listen 0.0.0.0:80",
    "Listen [::0]:80",
    "ServerName localhost:80",
    "ServerAdmin wampserver@wampserver.invalid",
    "ErrorLog \"c:/wamp/logs/apache_error.log\"",
    "LogLevel warn",
    "AddType application/x-httpd-php .php",
    "AddType application/x-compress .Z",
    "EnableSendfile off",
    "AcceptFilter http none",
    "Alias /icons/ \"c:/wamp/bin/apache/apache2.4.58/icons/\"",
    "</Directory>",
    "<IfModule dir_module>",
    "</IfModule>",
    "Include conf/extra/httpd-autoindex.conf",
};

constexpr std::string_view INDENTED_ROOT_LINE = "    DocumentRoot \"c:/wamp/www/indented\"";
constexpr std::string_view INDENTED_HEAD = "    <Directory \"c:/wamp/www/indented\">";

constexpr std::array<std::string_view, 14> INDENTED = {
    "    Options +Indexes +FollowSymLinks +Multiviews",
    "    AllowOverride all",
    "    Require local",
    "    Require all denied",
    "    DirectoryIndex index.php index.php3 index.html index.htm",
    "    LogFormat \"%h %l %u %t \\\"%r\\\" %>s %b \\\"%{Referer}i\\\" \\\"%{User-Agent}i\\\"\" combined",
    "    CustomLog \"c:/wamp/logs/access.log\" common",
    "    ScriptAlias /cgi-bin/ \"c:/wamp/bin/apache/apache2.4.58/cgi-bin/\"",
    "\tTypesConfig conf/mime.types",
    "\tAddOutputFilter INCLUDES .shtml",
    INDENTED_ROOT_LINE,
    INDENTED_HEAD,
    "    </Directory>",
    "        Header set X-Frame-Options SAMEORIGIN",
};

// First-column section heads that the rewrite must leave alone.
constexpr std::array<std::string_view, 3> KEPT_HEADS = {"<Directory />", "<Directory \"cgi-bin\">",
                                                         "<Directory c:/wamp/www/unquoted>"};

void appendComment(Random& random, std::string& line) {
    line = pick(random, 10) == 0 ? "#" : "# ";
    const std::size_t words = 3 + pick(random, 10);
    for (std::size_t i = 0; i < words; ++i) {
        line.append(i == 0 ? "" : " ").append(pickFrom(random, WORDS));
    }
    line.append(".");
}

// One line of configuration, without its terminator. As in real files, a
// section head names a folder that a DocumentRoot line above it named:
// `roots` holds those folders, `indentedRootSet` tells whether the indented
// root was.
void makeConfLine(Random& random, std::string& line, std::vector<std::string>& roots, bool& indentedRootSet) {
    line.clear();
    const std::size_t roll = pick(random, 1000);
    if (roll < 10) {
        roots.push_back("c:/wamp/www/site" + std::to_string(pick(random, 1000)) + "/");
        line.append("DocumentRoot \"").append(roots.back()).append("\"");
    } else if (roll < 20) {
        line.append("<Directory \"").append(roots[pick(random, roots.size())]).append("\">");
    } else if (roll < 23) {
        line.append(pickFrom(random, KEPT_HEADS));
    } else if (roll < 26) {
        line.append(pick(random, 2) == 0 ? "#DocumentRoot \"c:/wamp/www/old\"" : "#<Directory \"c:/wamp/www/old\">");
    } else if (roll < 380) {
        appendComment(random, line);
    } else if (roll < 530) {
        // blank
    } else if (roll < 780) {
        // An indented head, too, names a root set above it.
        const std::string_view indented = pickFrom(random, INDENTED);
        const bool headFirst = indented == INDENTED_HEAD && !indentedRootSet;
        line.append(headFirst ? INDENTED_ROOT_LINE : indented);
        indentedRootSet = indentedRootSet || headFirst || indented == INDENTED_ROOT_LINE;
    } else if (roll < 880) {
        const auto name = pickFrom(random, MODULES);
        line.append(pick(random, 3) == 0 ? "#" : "").append("LoadModule ").append(name).append("_module modules/mod_");
        line.append(name).append(".so");
    } else {
        line.append(pickFrom(random, DIRECTIVES));
    }
}

constexpr std::string_view CONF_HEAD =
    "#\n"
    "# This is the main Apache HTTP server configuration file.\n"
    "#\n"
    "ServerRoot \"c:/wamp/bin/apache/apache2.4.58\"\n"
    "DocumentRoot \"c:/wamp/www/\"\n"
    "<Directory \"c:/wamp/www/\">\n"
    "    Options +Indexes +FollowSymLinks +Multiviews\n"
    "    AllowOverride all\n"
    "    Require local\n"
    "</Directory>\n";

void writeOut(std::string& out, bool force) {
    if (force || out.size() >= (1U << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
}

void makeConf(std::uint64_t bytes) {
    Random random;
    std::string out;
    std::string line;
    std::uint64_t written = 0;
    std::vector<std::string> roots{"c:/wamp/www/"};
    bool indentedRootSet = false;
    if (bytes >= CONF_HEAD.size()) {
        out.append(CONF_HEAD);
        written = CONF_HEAD.size();
    }
    while (written < bytes) {
        makeConfLine(random, line, roots, indentedRootSet);
        line.push_back('\n');
        const std::uint64_t left = bytes - written;
        if (line.size() > left) {
            // The last line is a comment padded to land on the exact size.
            line.assign(left - 1, '#');
            line.push_back('\n');
        }
        out.append(line);
        written += line.size();
        writeOut(out, false);
    }
    writeOut(out, true);
}

void makeProjects(std::uint64_t count) {
    Random random;
    std::string out;
    for (std::uint64_t i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        out.append("\n{PROJECT_NAME}").append(pickFrom(random, WORDS)).append(" project ").append(number);
        out.append("\n{PROJECT_SRC}c:\\wamp\\www\\project").append(number).append("\n");
        writeOut(out, false);
    }
    writeOut(out, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_input conf BYTES | make_input projects COUNT\n", stderr);
        return 2;
    }
    const std::uint64_t amount = std::strtoull(argv[2], nullptr, 10);
    if (std::strcmp(argv[1], "conf") == 0) {
        makeConf(amount);
    } else if (std::strcmp(argv[1], "projects") == 0) {
        makeProjects(amount);
    } else {
        std::fputs("make_input: unknown kind\n", stderr);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
