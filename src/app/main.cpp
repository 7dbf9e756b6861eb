#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/menu.h"
#include "os/file.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto manager = docroot::os::makeServiceManager();
    // The copy that stops and starts the service apart from the console.
    if (args.size() == 2 && args[0] == docroot::STOP_AND_START_ARGUMENT) {
        manager->connect();
        return docroot::exitStatusOf(docroot::stopThenStart(*manager, docroot::systemClock(), args[1]));
    }
    const std::optional<std::string> dataOption = docroot::takeDataOption(args);
    const auto server = docroot::makeServerProgram();
    const docroot::Context context{
        docroot::findDataFolder(dataOption, std::getenv(docroot::DATA_FOLDER_VARIABLE), docroot::os::executablePath()),
        *manager, *server, docroot::systemClock(), docroot::stopAndStartApart};
    if (!args.empty()) {
        return docroot::runCommandLine(args, stdout, stderr, context);
    }
    docroot::Console console{docroot::readerFromFd(0), stdout, 0};
    docroot::runMainMenu(console, context);
}
