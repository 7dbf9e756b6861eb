#include <cstdio>

#include "app/menu.h"

int main() {
    docroot::Console console{docroot::readerFromFd(0), stdout};
    const auto manager = docroot::makeServiceManager();
    docroot::runMainMenu(console, *manager);
}
