/*
 * Prints the numbered projects and asks again until an answer is a listed number, 0 or the end of
 * input; the shown numbers start at 1, the returned index at 0.
 */
#include "app/chooser.h"

#include <string>

#include "app/messages.h"
#include "text/text.h"

namespace docroot {

namespace {

constexpr std::size_t PIECE_SIZE = 64 * 1024;

// Says the numbered list in pieces of about PIECE_SIZE bytes: a list of many
// thousands of projects then needs no copy of its own in memory.
void sayListing(Console& console, const ProjectList& projects, std::string_view prompt, std::string& piece) {
    piece.clear();
    piece.append("\n").append(prompt).append("\n").append(messages::CANCEL_ENTRY);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        piece.append(i < 10 ? " " : "").append(std::to_string(i + 1)).append(". ");
        piece.append(projects[i].name).append("\n");
        // Tested only after a whole entry is in, so no entry is split between pieces and a piece
        // may run past the limit by part of one entry.
        if (piece.size() >= PIECE_SIZE) {
            say(console, piece);
            piece.clear();
        }
    }
    piece.append(messages::CHOICE_PROMPT);
    say(console, piece);
}

}  // namespace

int chooseProject(Console& console, const ProjectList& projects, std::string_view prompt) {
    if (projects.empty()) {
        say(console, messages::NO_PROJECTS);
        return CANCEL;
    }
    // Both strings live outside the loop, so a repeated listing can reuse their memory.
    std::string piece;
    std::string typed;
    for (;;) {
        sayListing(console, projects, prompt, piece);
        if (!askLine(console, typed)) {
            return CANCEL;
        }
        const auto choice = parseChoice(typed);
        if (choice && *choice == 0) {
            return CANCEL;
        }
        // The lower bound is tested before the cast to an unsigned type. With 3 projects, 3
        // returns index 2, while 4 or -1 falls through to the message and the list is shown again.
        if (choice && *choice >= 1 && static_cast<std::size_t>(*choice) <= projects.size()) {
            return *choice - 1;
        }
        say(console, messages::INVALID_CHOICE);
    }
}

}  // namespace docroot
