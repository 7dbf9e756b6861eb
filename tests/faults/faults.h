// Texts and helpers shared by the fault suites.
#pragma once

#include <initializer_list>
#include <string>

#include "transcript/transcript.h"

namespace docroot::testing {

inline const std::string ERROR_2 = "Unable to open program resources. Please re-install. [Error #2]";
inline const std::string ERROR_3 = "Unable to open program resources. Please re-install. [Error #3]";
inline const std::string ERROR_6 =
    "Unable to open your temporary HTTPD Configuration file. Please close it, or re-install. [Error #6]";
inline const std::string ERROR_8 =
    "Unable to open your temporary HTTPD file. Please close it, or re-install. [Error #8]";
inline const std::string NAME_PROMPT = "\nPlease enter the project's name: ";
inline const std::string DIR_PROMPT = "\nPlease enter the project's WWW directory (i.e c:\\wamp\\www):\n";
inline const std::string ADDED = "\nProject Added!\n";
inline const std::string DELETED = "Project deleted!\n";
inline const std::string SWITCHED =
    "\nHTTPD Modified! Project switched.\n"
    "\nRestarting WAMP Service, please wait...\n"
    "\nUnable to restart service. You will need to do so manually. [Error #SCP-1]\n" +
    fatal("Unable to open service.");

// The chooser's list, e.g. chooserList("switch to", {"A", "B"}).
inline std::string chooserList(const std::string& action, std::initializer_list<std::string> names) {
    std::string text = "\nPlease choose a project to " + action + ":\n 0. << Cancel >>\n";
    int number = 0;
    for (const auto& name : names) {
        text += " " + std::to_string(++number) + ". " + name + "\n";
    }
    return text + "\nChoice: ";
}

}  // namespace docroot::testing
