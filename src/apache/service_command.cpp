#include "apache/service_command.h"

#include <string_view>

#include "text/text.h"

namespace docroot {

namespace {

// The server's options that take an argument, joined ("-fFILE") or as the
// next word; the others are flags, which may be grouped ("-tS").
constexpr std::string_view OPTIONS_WITH_ARGUMENT = "CcDdEefkn";
// Where the server reads its configuration under its root when no -f says.
constexpr std::string_view DEFAULT_CONFIG_FILE = "conf/httpd.conf";

using Convention = os::ProgramConvention;

std::string_view separatorsOf(Convention convention) { return convention == Convention::Windows ? "\\/" : "/"; }

bool isAbsolute(std::string_view path, Convention convention) {
    if (convention == Convention::Posix) {
        return path.starts_with('/');
    }
    // A drive ("C:\", also "C:" alone) or a root of the current drive or a
    // network share ("\", "/", "\\server").
    return (path.size() >= 2 && path[1] == ':') || path.starts_with('\\') || path.starts_with('/');
}

// `relative` under `root`. On Windows the joined part takes the separator
// the root is written with, backslashes unless it has only slashes.
std::string joined(const std::string& root, std::string_view relative, Convention convention) {
    if (root.empty()) {
        return "";
    }
    const bool onlySlashes = root.find('\\') == std::string::npos && root.find('/') != std::string::npos;
    const char separator = convention == Convention::Posix || onlySlashes ? '/' : '\\';
    std::string path = root;
    if (separatorsOf(convention).find(path.back()) == std::string_view::npos) {
        path += separator;
    }
    for (const char c : relative) {
        path += convention == Convention::Windows && (c == '/' || c == '\\') ? separator : c;
    }
    return path;
}

// The server's own rule on Windows: the folder of its program, or the one
// above where that folder is "bin".
std::string rootBesideProgram(const std::string& program) {
    // The folder of `path`, keeping the separator of a drive's root ("C:\").
    const auto folderOf = [](const std::string& path) -> std::string {
        const auto end = path.find_last_of("\\/");
        if (end == std::string::npos) {
            return "";
        }
        return path.substr(0, end == 2 && path[1] == ':' ? end + 1 : end);
    };
    const std::string folder = folderOf(program);
    const auto nameStart = folder.find_last_of("\\/");
    if (nameStart != std::string::npos && equalsNoCase(std::string_view(folder).substr(nameStart + 1), "bin")) {
        return folderOf(folder);
    }
    return folder;
}

}  // namespace

ServiceCommand readServiceCommand(const std::string& program, const std::vector<std::string>& arguments,
                                  Convention convention) {
    ServiceCommand command;
    command.program = program;
    std::string root = convention == Convention::Windows ? rootBesideProgram(program) : "";
    std::string file;
    std::size_t index = 0;
    for (; index < arguments.size(); ++index) {
        const std::string& word = arguments[index];
        if (word.size() < 2 || word[0] != '-' || word == "--") {
            break;  // the end of the options
        }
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
            switch (option) {
                case 'd':
                    root = value;
                    break;
                case 'f':
                    file = value;
                    break;
                case 'k':
                    command.control = value;
                    break;
                case 'n':
                    command.serviceName = value;
                    break;
                default:
                    command.passedOver.insert(command.passedOver.end(), {std::string{'-', option}, value});
            }
            break;  // the rest of the word was the argument
        }
    }
    command.passedOver.insert(command.passedOver.end(), arguments.begin() + static_cast<std::ptrdiff_t>(index),
                              arguments.end());
    command.serverRoot = root;
    if (file.empty()) {
        // Elsewhere the name is compiled in too (Debian's: apache2.conf).
        command.configFile = convention == Convention::Windows ? joined(root, DEFAULT_CONFIG_FILE, convention) : "";
    } else {
        command.configFile = isAbsolute(file, convention) ? file : joined(root, file, convention);
    }
    return command;
}

}  // namespace docroot
