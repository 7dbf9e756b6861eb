// The stand-in web server service (stand_in_service.h), its behaviour given
// on its command line: "fail" fails its start, "refuse" refuses the graceful
// restart; "worker PARENT" is the worker it starts.
//   fake_web_server_service.exe STOP_MILLISECONDS LOG_FILE [START_MILLISECONDS [fail|refuse]]
#include <cstdlib>
#include <cstring>

#include "windows/stand_in_service.h"

int main(int argc, char** argv) {
    namespace stand_in = docroot::testing::stand_in;
    if (argc == 3 && std::strcmp(argv[1], stand_in::WORKER_ARGUMENT) == 0) {
        return stand_in::runWorker(argv[2]);
    }
    const bool failGiven = argc == 5 && std::strcmp(argv[4], "fail") == 0;
    const bool refuseGiven = argc == 5 && std::strcmp(argv[4], "refuse") == 0;
    if (argc < 3 || argc > 5 || (argc == 5 && !failGiven && !refuseGiven)) {
        std::fprintf(stderr, "usage: %s STOP_MILLISECONDS LOG_FILE [START_MILLISECONDS [fail|refuse]]\n", argv[0]);
        return 2;
    }
    stand_in::Settings settings;
    settings.stopMilliseconds = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    settings.logPath = argv[2];
    settings.startMilliseconds = argc >= 4 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 0;
    settings.startFails = failGiven;
    settings.refusesGracefulRestart = refuseGiven;
    return stand_in::runService(settings);
}
