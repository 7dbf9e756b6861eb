// The stand-in web server service (stand_in_service.h), its behaviour given
// on its command line.
//   fake_web_server_service.exe STOP_MILLISECONDS LOG_FILE [START_MILLISECONDS [fail]]
#include <cstdlib>
#include <cstring>

#include "windows/stand_in_service.h"

int main(int argc, char** argv) {
    const bool failGiven = argc == 5 && std::strcmp(argv[4], "fail") == 0;
    if (argc < 3 || argc > 5 || (argc == 5 && !failGiven)) {
        std::fprintf(stderr, "usage: %s STOP_MILLISECONDS LOG_FILE [START_MILLISECONDS [fail]]\n", argv[0]);
        return 2;
    }
    docroot::testing::stand_in::Settings settings;
    settings.stopMilliseconds = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    settings.logPath = argv[2];
    settings.startMilliseconds = argc >= 4 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 0;
    settings.startFails = failGiven;
    return docroot::testing::stand_in::runService(settings);
}
