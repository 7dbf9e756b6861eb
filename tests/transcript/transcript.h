// The fixture of the transcript tests: a working directory laid out as the
// tool ships (the executable's data/ folder), a valid httpd.conf elsewhere,
// and the exact texts the tool prints.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <string>

#include "support/test_support.h"
#include "text/text.h"

namespace docroot::testing {

inline const std::string BANNER_TEXT = "<< Tamberly :: Korvalin || https://tamberly-korvalin.example >>\n";
inline const std::string MENU_TEXT =
    "\nPlease choose an option:\n"
    " 1. Switch to new project\n"
    " 2. Create Project Switch\n"
    " 3. Delete Project Switch\n"
    " 4. Specify new httpd.conf file location\n"
    " 5. Exit\n"
    "\nChoice: ";
inline const std::string INVALID_TEXT = "\nPlease enter a valid choice.\n";
inline const std::string NOT_FOUND_TEXT = "\nYour HTTPD File was not found. Please specify a new one:\n";
inline const std::string LOCATION_PROMPT =
    "\nPlease enter the new HTTPD.CONF file location\n"
    "(i.e c:\\wamp\\bin\\apache\\Apache2.2.11\\conf\\httpd.conf):\n"
    "Location: ";
inline const std::string NOT_VALID_TEXT = "\nThe file specified is not a valid httpd.conf. Please try again.\n";
inline const std::string LOCATION_CHANGED = "\nHTTPD File Location Changed!\n";

inline std::string fatal(const std::string& message) { return "Fatal Error: " + message + "\n"; }

// The line after a message about a file, saying why it failed.
inline std::string reasonLine(const std::string& path, os::ErrorCode code) {
    return "  " + path + ": " + os::describeError(code) + "\n";
}

// What the system says when a directory is opened as a file, to read or to write.
#ifdef _WIN32
inline constexpr os::ErrorCode DIRECTORY_AS_FILE = 5;  // ERROR_ACCESS_DENIED
#else
inline constexpr os::ErrorCode DIRECTORY_AS_FILE = EISDIR;
#endif

inline const std::string LOCK_WAITING_TEXT =
    "\nAnother docroot-switch is changing files here. Waiting for it to finish...\n";
inline const std::string LOCK_GAVE_UP_TEXT =
    "\nAnother docroot-switch is still changing files here. Nothing was changed.\n";

inline const std::string ERROR_1 = "Unable to open program resources. Please re-install. [Error #1]";
inline const std::string ERROR_2 = "Unable to open program resources. Please re-install. [Error #2]";
inline const std::string ERROR_3 = "Unable to open program resources. Please re-install. [Error #3]";
inline const std::string ERROR_4 = "Unable to open program resources. Please re-install. [Error #4]";
inline const std::string ERROR_5 =
    "Unable to open your HTTPD Configuration file. Please close it, or re-install. [Error #5]";
inline const std::string ERROR_6 =
    "Unable to open your temporary HTTPD Configuration file. Please close it, or re-install. [Error #6]";
inline const std::string ERROR_7 = "Unable to open your HTTPD file. Please close it, or re-install. [Error #7]";
inline const std::string ERROR_8 =
    "Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]";

// After a file that could not be put in place: those replaced before it were put back.
inline const std::string NOTHING_CHANGED = "Nothing was changed: every file holds what it held before.\n";

inline const std::string NAME_PROMPT = "\nPlease enter the project's name: ";
inline const std::string DIR_PROMPT = "\nPlease enter the project's WWW directory (i.e c:\\wamp\\www):\n";
inline const std::string ADDED = "\nProject Added!\n";
inline const std::string DELETED = "Project deleted!\n";

#ifdef _WIN32
// Under Wine the service manager answers, but knows no such service.
inline const std::string NO_MANAGER;
#else
inline const std::string NO_MANAGER = "\nUnable to restart service. You will need to do so manually. [Error #SCP-1]\n";
#endif
// A switch that replaced the configuration, then could not restart.
inline const std::string SWITCHED =
    "\nHTTPD Modified! Project switched.\n"
    "\nRestarting WAMP Service, please wait...\n" +
    NO_MANAGER + fatal("Unable to open service.");

// The chooser's list, e.g. chooserList("switch to", {"A", "B"}).
inline std::string chooserList(const std::string& action, std::initializer_list<std::string> names) {
    std::string text = "\nPlease choose a project to " + action + ":\n 0. << Cancel >>\n";
    int number = 0;
    for (const auto& name : names) {
        text += " " + std::to_string(++number) + ". " + name + "\n";
    }
    return text + "\nChoice: ";
}

// Lines joined the way the tool writes them to its files.
inline std::string fileLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text.append(line).append(LINE_END);
    }
    return text;
}

// Lines each ended with an LF, as CONF_TEXT has them: a switch keeps every
// line end of httpd.conf as it is, whatever the platform.
inline std::string lfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text.append(line).append("\n");
    }
    return text;
}

// A configuration of about `size` bytes whose DocumentRoot lines and quoted
// <Directory> heads point at `src`, exactly as the program writes them.
inline std::string largeConfig(const std::string& src, std::size_t size = 8u << 20) {
    std::string text = fileLines({"ServerRoot \"c:/wamp/bin/apache/Apache2.2.11\"", "<Directory />",
                                  "    Options FollowSymLinks", "</Directory>", "<Directory \"cgi-bin\">"});
    for (int line = 0; text.size() < size; ++line) {
        if (line % 1000 == 0) {
            text.append("DocumentRoot \"" + src + "\"").append(LINE_END);
            text.append("<Directory \"" + src + "\">").append(LINE_END);
        }
        text.append("    # line ")
            .append(std::to_string(line))
            .append(" of a large configuration, long enough to weigh")
            .append(LINE_END);
    }
    return text;
}

class TranscriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = temp.path / "work";
        fs::create_directories(work / "data");
        fs::create_directories(temp.path / "conf");
        conf = (temp.path / "conf" / "httpd.conf").string();
        writeFile(conf, CONF_TEXT);
        writeFile(dataFile("httpd.cfg"), conf + std::string(LINE_END));
        writeFile(dataFile("projects.cfg"), "");
    }

    fs::path dataFile(const char* name) const { return work / "data" / name; }
    // A file of the data folder as the program names it: in full.
    std::string dataName(const char* name) const { return dataFile(name).make_preferred().string(); }
    std::string data(const char* name) const { return readFile(dataFile(name)); }
    RunResult run(std::string_view input) const { return runProgram(work, input); }

    static inline const std::string CONF_TEXT =
        "ServerRoot \"c:/wamp/bin/apache/Apache2.2.11\"\n"
        "DocumentRoot \"c:/wamp/www/\"\n"
        "<Directory />\n"
        "    Options FollowSymLinks\n"
        "</Directory>\n"
        "<Directory \"c:/wamp/www/\">\n"
        "    Require all granted\n"
        "</Directory>\n";

    ScopedTempDir temp;
    fs::path work;
    std::string conf;
};

}  // namespace docroot::testing
