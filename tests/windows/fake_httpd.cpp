// A stand-in for the web server's program in its configuration check, to be
// copied to <root>\bin\httpd.exe. Beside itself it records the arguments it
// was given (args.txt, one a line) and a copy of the file named after "-f"
// as it was then (checked.conf), and answers as answer.txt says: the exit
// code on the first line, then the lines to print. The first goes to
// standard output and the rest to standard error, as the server's messages
// come on both. Where delay.txt lies beside it, it first waits that many
// milliseconds, noting in waits.txt the beginning and the end of the wait:
// a run ended while it waits leaves a beginning without an end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string besideMe(const char* name) {
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, length);
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
    std::ofstream args(besideMe("args.txt"), std::ios::binary);
    for (int i = 1; i < argc; ++i) {
        args << argv[i] << '\n';
        if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            std::ifstream checked(argv[i + 1], std::ios::binary);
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
