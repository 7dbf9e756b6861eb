// The dialogues behind the menu's options: each asks what it needs, then
// runs the change (app/actions.h), which shows its outcome. A change runs
// under the writer lock, taken after the last answer; without it, the
// dialogue changes nothing and the menu comes back.
#pragma once

#include <optional>
#include <string>

#include "app/context.h"
#include "app/report.h"
#include "projects/projects.h"

namespace docroot {

// Asks until a usable path is typed, stores it in the location file and
// returns it; nothing when another instance kept the lock. An empty line
// changes nothing and returns nothing where `current` (the location in use)
// is usable; otherwise it is asked again, like any unusable path. Fatal when
// the location file cannot be handled; where another program holds it, that
// is told and the same path can be stored again, or nothing returned. End
// of input at the location's prompt ends the process with status 1 and
// leaves the location file as it was.
std::optional<std::string> askHttpdConfLocation(Screen& screen, const Context& context,
                                                const std::string* current = nullptr);

// Checks that `httpdConfPath` names a usable httpd.conf; where it does not,
// stores the one the service runs where that passes the check; otherwise
// says so and why, and asks for a new one, but for a file that another
// program holds, which is only told. False when `httpdConfPath` is still not
// usable: held, or the new one could not be stored.
bool ensureUsableLocation(Screen& screen, const Context& context, std::string& httpdConfPath);

// Asks for a name and a web directory and adds the project. Each question
// comes again for an empty or blank answer, and for a path with a double
// quote, which no path the tool writes into httpd.conf may hold. Where
// another program holds the project file, that is told, and the same project
// can be added again.
void createProject(Screen& screen, const Context& context);

// Switches to the chosen project, asking for a new location first when the
// stored one is no longer usable, and whether to switch the httpd.conf the
// service runs instead where that is another one. After the last question
// the project is looked up again: where the project file no longer holds it
// as it was chosen (the same name line and folder), nothing is changed.
void runSwitch(Screen& screen, const Context& context, std::string& httpdConfPath, const Project& project);

}  // namespace docroot
