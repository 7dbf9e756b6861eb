#include <cstdio>

#include "app/menu.h"

int main() {
    docroot::Console console{docroot::readerFromFd(0), stdout, 0};
    const auto manager = docroot::os::makeServiceManager();
    docroot::runMainMenu(console, *manager, docroot::systemClock());
}
