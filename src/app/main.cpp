#include <cstdio>

#include "app/command_line.h"
#include "app/menu.h"

int main(int argc, char** argv) {
    const auto manager = docroot::os::makeServiceManager();
    const auto server = docroot::makeServerProgram();
    const docroot::Context context{docroot::DataFolder(), *manager, *server, docroot::systemClock()};
    if (argc > 1) {
        return docroot::runCommandLine({argv + 1, argv + argc}, stdout, stderr, context);
    }
    docroot::Console console{docroot::readerFromFd(0), stdout, 0};
    docroot::runMainMenu(console, context);
}
