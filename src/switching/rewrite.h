// Pointing the web server at a project: the configuration rewrite.
#pragma once

#include <string>
#include <string_view>

#include "projects/projects.h"
#include "switching/service_manager.h"
#include "text/console.h"
#include "text/line_reader.h"
#include "text/output_file.h"

namespace docroot {

inline constexpr const char* CONFIG_TEMP_FILE = "data/httpd-temp.cfg";

// Copies the configuration line by line, pointing every DocumentRoot line
// and every quoted <Directory "..."> head (but "cgi-bin") at `src`.
void rewriteConfig(LineReader& in, OutputFile& out, std::string_view src);

// Rewrites the file at `httpdConfPath` for `project`, puts it in place and
// restarts the service. May ask for (and change) the location first.
void switchProject(Console& console, std::string& httpdConfPath, const Project& project, ServiceManager& manager);

}  // namespace docroot
