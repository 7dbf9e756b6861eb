#include "apache/service_command.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "apache/config_paths.h"
#include "apache/server_answer.h"
#include "text/paths.h"
#include "text/text.h"

namespace docroot {

namespace {

// The server's options that take an argument, joined ("-fFILE") or as the
// next word; the others are flags, which may be grouped ("-tS").
constexpr std::string_view OPTIONS_WITH_ARGUMENT = "CcDdEefkn";
// Where the server reads its configuration under its root when no -f says.
constexpr std::string_view DEFAULT_CONFIG_FILE = "conf/httpd.conf";

using Convention = os::ProgramConvention;

// The server's own rule on Windows: the folder of its program, or the one
// above where that folder is "bin".
std::string rootBesideProgram(const std::string& program) {
    const std::string folder = parentFolder(program, Convention::Windows);
    const auto nameStart = folder.find_last_of("\\/");
    if (nameStart != std::string::npos && equalsNoCase(std::string_view(folder).substr(nameStart + 1), "bin")) {
        return parentFolder(folder, Convention::Windows);
    }
    return folder;
}

// The server root (-d) and configuration file (-f) a command line gives:
// the last of each.
struct GivenPaths {
    std::string root;
    std::string file;
};

// Until the first word that is not an option, or "--".
bool isOptionWord(const std::string& word) { return word.size() >= 2 && word[0] == '-' && word != "--"; }

// One option that takes an argument, with `value`; true for -k.
bool takeOption(char option, std::string value, ServiceCommand& command, GivenPaths& given) {
    switch (option) {
        case 'd':
            given.root = std::move(value);
            return false;
        case 'f':
            given.file = std::move(value);
            return false;
        case 'k':
            command.control = std::move(value);
            return true;
        case 'n':
            command.serviceName = std::move(value);
            return false;
        default:
            command.passedOver.insert(command.passedOver.end(), {std::string{'-', option}, std::move(value)});
            return false;
    }
}

// The options of the word at `index`: flags, which may be grouped ("-tS"),
// up to one that takes an argument, joined ("-fFILE") or as the next word,
// onto which `index` then moves. True for -k's.
bool takeOptionWord(const std::vector<std::string>& arguments, std::size_t& index, ServiceCommand& command,
                    GivenPaths& given) {
    const std::string& word = arguments[index];
    for (std::size_t at = 1; at < word.size(); ++at) {
        const char option = word[at];
        if (OPTIONS_WITH_ARGUMENT.find(option) == std::string_view::npos) {
            command.passedOver.push_back(std::string{'-', option});
            continue;
        }
        std::string value;
        if (at + 1 < word.size()) {
            value = word.substr(at + 1);
        } else if (index + 1 < arguments.size()) {
            value = arguments[++index];
        }
        return takeOption(option, std::move(value), command, given);
    }
    return false;
}

}  // namespace

ServiceCommand readServiceCommand(const std::string& program, const std::vector<std::string>& arguments,
                                  Convention convention) {
    ServiceCommand command;
    command.program = program;
    GivenPaths given{convention == Convention::Windows ? rootBesideProgram(program) : "", ""};
    std::size_t index = 0;
    for (; index < arguments.size() && isOptionWord(arguments[index]); ++index) {
        const std::size_t first = index;
        if (!takeOptionWord(arguments, index, command, given)) {
            command.withoutControl.insert(command.withoutControl.end(),
                                          arguments.begin() + static_cast<std::ptrdiff_t>(first),
                                          arguments.begin() + static_cast<std::ptrdiff_t>(index + 1));
        }
    }
    const auto rest = arguments.begin() + static_cast<std::ptrdiff_t>(index);
    command.passedOver.insert(command.passedOver.end(), rest, arguments.end());
    command.withoutControl.insert(command.withoutControl.end(), rest, arguments.end());
    command.serverRoot = given.root;
    if (given.file.empty()) {
        // Elsewhere the name is compiled in too (Debian's: apache2.conf).
        command.configFile =
            convention == Convention::Windows ? underServerRoot(given.root, DEFAULT_CONFIG_FILE, convention) : "";
    } else {
        command.configFile =
            isServerAbsolute(given.file) ? given.file : underServerRoot(given.root, given.file, convention);
    }
    return command;
}

bool isServerProgram(const std::string& program, Convention convention) {
    const auto nameStart = program.find_last_of(pathSeparators(convention));
    const std::string_view name = std::string_view(program).substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    if (convention == Convention::Windows) {
        return equalsNoCase(name, "httpd.exe");
    }
    return name == "httpd" || name == "apache2";
}

ServiceServer serviceServer(const std::string& name, const os::ServiceConfig& config, ServerProgram& server,
                            Convention convention) {
    ServiceServer found;
    found.program = config.program;
    if (!isServerProgram(config.program, convention)) {
        return found;
    }
    std::vector<std::string> arguments = config.configArguments;
    arguments.insert(arguments.end(), config.arguments.begin(), config.arguments.end());
    const ServiceCommand command = readServiceCommand(config.program, arguments, convention);
    found.serverRoot = command.serverRoot;
    found.configFile = isServerAbsolute(command.configFile) ? command.configFile : "";
    if (convention != Convention::Windows) {
        return found;
    }
    // Without -k the server serves nothing: it reads its configuration, says
    // which files it read, and ends.
    std::vector<std::string> asked = command.withoutControl;
    if (command.serviceName.empty()) {
        asked.insert(asked.end(), {"-n", name});
    }
    asked.insert(asked.end(), {"-t", "-D", "DUMP_INCLUDES"});
    const ServerReply reply = server.account(config.program, asked);
    // The tree of included files comes first, also before a syntax error.
    const ServerAnswer answer = parseServerAnswer(reply.lines);
    if (reply.ran && !answer.includedFiles.empty() && isServerAbsolute(answer.includedFiles.front().path)) {
        // The server writes its paths with forward slashes.
        found.configFile = answer.includedFiles.front().path;
        std::replace(found.configFile.begin(), found.configFile.end(), '/', '\\');
        found.toldByServer = true;
    }
    return found;
}

}  // namespace docroot
