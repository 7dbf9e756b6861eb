// Pointing a configuration at a project: a copy of each file that changes,
// with the directives the plan names given the project's path and every
// other byte as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apache/config_reader.h"
#include "apache/config_view.h"
#include "apache/server_answer.h"
#include "switching/change_plan.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace docroot {

// A file whose copy holds changes.
struct RewrittenFile {
    std::size_t file = 0;  // its index among configFiles()
    std::string path;
    int directives = 0;  // how many were given the project's path
};

struct ConfigRewrite {
    ConfigReadOutcome read;  // read false: a file could not be read (error says which)
    ConfigView view;
    ChangePlan plan;
    std::vector<RewrittenFile> files;  // in the order the server reads them
    // 1; 2 where the first reading changed a line before all that decides
    // it had been read (say, a <Directory> section of a host's root above
    // the host), or kept one that the plan changes.
    int readings = 0;
};

// Rewrites the configuration whose main file is `mainPath` (with the
// server's answer, every file of its include tree) for the project at
// `projectPath`, in one reading of the files as a rule. `copyTo` is asked
// for the copy of each file that changes, as ConfigReadOptions::copyTo
// says; where a second reading is needed it is asked again, and that copy
// starts over (a file of the first that is not in `files` is unchanged).
// `openMain`, where given, gives a reader of the main file for each reading
// in place of opening `mainPath` (which a copy still reads again). Without
// an answer, `ownTree` (as ownIncludeTree tells it), where given, is the
// include tree read; the hosts are then chosen as without the server.
ConfigRewrite rewriteConfiguration(const std::string& mainPath, const ServerAnswer* answer,
                                   std::string_view projectPath,
                                   const std::function<const TextSink*(std::size_t file)>& copyTo,
                                   const std::function<LineReader&()>& openMain = {},
                                   const ServerAnswer* ownTree = nullptr);

// The lines that take the place of a directive's `lines` (as the reader
// hands them on): the first keeps its indentation, the directive's name as
// written and its line end, and gets `quotedPath` (closed with '>' for a
// section's head); the others, which continued it, are left empty with
// their own line ends, so that every line keeps its number. Appended to `out`.
void appendReplacement(std::string_view lines, std::string_view quotedPath, bool sectionHead, std::string& out);

}  // namespace docroot
