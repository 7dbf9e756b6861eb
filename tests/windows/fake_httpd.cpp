// A stand-in for the web server's program, to be copied to
// <root>\bin\httpd.exe. It plays three parts, as Apache's program does:
// - Started by the service manager (-k runservice), it is the service
//   (stand_in_service.h), logging its starts, graceful restarts and stops to
//   service.log beside itself; where refuse-restart.txt lies beside it, it
//   refuses the graceful restart. Its worker is a copy of it, started with
//   "worker PARENT".
// - Asked about an installed service (-n NAME, no -k), it answers as the
//   server does for -t -D DUMP_INCLUDES: the tree of included files, whose
//   first file is the main configuration file its arguments name (the last
//   -f, under the last -d or the folder above its own bin folder; without
//   -f conf\httpd.conf there), in the server's forward slashes. Where
//   account.txt lies beside it, it answers with that file's lines instead.
//   It records the arguments in account-args.txt.
// - Otherwise it is the configuration check: beside itself it records the
//   arguments it was given (args.txt, one a line) and a copy of the file
//   named after "-f" as it was then (checked.conf), and answers as
//   answer.txt says: the exit code on the first line, then the lines to
//   print. The first goes to standard output and the rest to standard
//   error, as the server's messages come on both. Where delay.txt lies
//   beside it, it first waits that many milliseconds, noting in waits.txt
//   the beginning and the end of the wait: a run ended while it waits
//   leaves a beginning without an end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "windows/stand_in_service.h"

namespace {

std::string ownPath() {
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    return std::string(self, length);
}

std::string besideMe(const char* name) {
    const std::string path = ownPath();
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

bool isAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || path.starts_with('\\') || path.starts_with('/');
}

// The main configuration file, as the server takes it from its arguments.
std::string mainFile(const std::vector<std::string>& args) {
    std::string root = ownPath();
    root.erase(root.find_last_of('\\'));  // its folder: bin
    root.erase(root.find_last_of('\\'));
    std::string file = "conf/httpd.conf";
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-d") {
            root = args[i + 1];
        } else if (args[i] == "-f") {
            file = args[i + 1];
        }
    }
    std::string path = isAbsolute(file) ? file : root + "/" + file;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

int answerForService(const std::vector<std::string>& args) {
    std::ofstream recorded(besideMe("account-args.txt"), std::ios::binary);
    for (const auto& arg : args) {
        recorded << arg << '\n';
    }
    std::ifstream account(besideMe("account.txt"), std::ios::binary);
    if (account) {
        std::string line;
        while (std::getline(account, line)) {
            std::printf("%s\n", line.c_str());
        }
        return 0;
    }
    std::printf("Included configuration files:\n  (*) %s\n", mainFile(args).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto has = [&args](const char* word) { return std::find(args.begin(), args.end(), word) != args.end(); };
    namespace stand_in = docroot::testing::stand_in;
    if (args.size() == 2 && args[0] == stand_in::WORKER_ARGUMENT) {
        return stand_in::runWorker(args[1].c_str());
    }
    if (has("runservice")) {
        stand_in::Settings settings;
        settings.logPath = besideMe("service.log");
        settings.refusesGracefulRestart = std::ifstream(besideMe("refuse-restart.txt")).is_open();
        return stand_in::runService(settings);
    }
    if (has("-n") && !has("-k")) {
        return answerForService(args);
    }
    std::ofstream recorded(besideMe("args.txt"), std::ios::binary);
    for (std::size_t i = 0; i < args.size(); ++i) {
        recorded << args[i] << '\n';
        if (args[i] == "-f" && i + 1 < args.size()) {
            std::ifstream checked(args[i + 1], std::ios::binary);
            std::ofstream(besideMe("checked.conf"), std::ios::binary) << checked.rdbuf();
        }
    }
    std::string line;
    if (std::ifstream delay(besideMe("delay.txt"), std::ios::binary); std::getline(delay, line)) {
        std::ofstream(besideMe("waits.txt"), std::ios::binary | std::ios::app) << "began\n";
        ::Sleep(static_cast<DWORD>(std::strtoul(line.c_str(), nullptr, 10)));
        std::ofstream(besideMe("waits.txt"), std::ios::binary | std::ios::app) << "ended\n";
    }
    std::ifstream answer(besideMe("answer.txt"), std::ios::binary);
    if (!std::getline(answer, line)) {
        return 2;
    }
    const int exitCode = std::atoi(line.c_str());
    for (std::FILE* stream = stdout; std::getline(answer, line); stream = stderr) {
        std::fprintf(stream, "%s\n", line.c_str());
        std::fflush(stream);
    }
    return exitCode;
}
