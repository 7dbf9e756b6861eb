#include "app/chooser.h"

#include <string>

#include "text/text.h"

namespace docroot {

int chooseProject(Console& console, const ProjectList& projects, std::string_view prompt) {
    if (projects.empty()) {
        say(console, "\n<< Oops! No projects are in the system. >>");
        return CANCEL;
    }
    std::string listing;
    listing.append("\n").append(prompt).append("\n").append(" 0. << Cancel >>\n");
    for (std::size_t i = 0; i < projects.size(); ++i) {
        listing.append(i < 10 ? " " : "").append(std::to_string(i + 1)).append(". ");
        listing.append(projects[i].name).append("\n");
    }
    listing.append("\nChoice: ");

    std::string typed;
    for (;;) {
        say(console, listing);
        if (!askLine(console, typed)) {
            return CANCEL;
        }
        const auto choice = parseChoice(typed);
        if (choice && *choice == 0) {
            return CANCEL;
        }
        if (choice && *choice >= 1 && static_cast<std::size_t>(*choice) <= projects.size()) {
            return *choice - 1;
        }
        say(console, INVALID_CHOICE);
    }
}

}  // namespace docroot
