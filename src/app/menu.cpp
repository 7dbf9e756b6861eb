#include "app/menu.h"

#include <string>
#include <utility>

#include "app/chooser.h"
#include "config_location/config_location.h"
#include "projects/projects.h"
#include "switching/rewrite.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::string_view MENU =
    "\nPlease choose an option:\n"
    " 1. Switch to new project\n"
    " 2. Create Project Switch\n"
    " 3. Delete Project Switch\n"
    " 4. Specify new httpd.conf file location\n"
    " 5. Exit\n"
    "\nChoice: ";

std::string startUp(Console& console) {
    say(console, BANNER);
    std::string httpdConfPath;
    {
        LineReader reader;
        if (!openLineReader(reader, LOCATION_FILE)) {
            reportFatal(console, "Unable to open program resources. Please re-install. [Error #4]");
        }
        readLine(reader, httpdConfPath);
    }
    if (!isValidHttpdConf(httpdConfPath)) {
        say(console, "\nYour HTTPD File was not found. Please specify a new one:\n");
        httpdConfPath = askHttpdConfLocation(console);
    }
    return httpdConfPath;
}

}  // namespace

void runMainMenu(Console& console, ServiceManager& manager) {
    std::string httpdConfPath = startUp(console);
    std::string typed;
    ProjectList projects;
    for (;;) {
        projects = loadProjects(console, std::move(projects));
        say(console, MENU);
        if (!askLine(console, typed)) {
            endProcess(console, 0);
        }
        switch (parseChoice(typed).value_or(0)) {
            case 1: {
                const int chosen = chooseProject(console, projects, "Please choose a project to switch to:");
                if (chosen != CANCEL) {
                    switchProject(console, httpdConfPath, projects[static_cast<std::size_t>(chosen)], manager);
                }
                break;
            }
            case 2:
                createProject(console);
                break;
            case 3: {
                const int chosen = chooseProject(console, projects, "Please choose a project to delete:");
                if (chosen != CANCEL) {
                    deleteProject(console, projects[static_cast<std::size_t>(chosen)]);
                    say(console, "Project deleted!\n");
                }
                break;
            }
            case 4:
                httpdConfPath = askHttpdConfLocation(console);
                break;
            case 5:
                endProcess(console, 0);
            default:
                say(console, INVALID_CHOICE);
                break;
        }
    }
}

}  // namespace docroot
