#include "support/test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "text/text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace docroot::testing {

namespace {

#ifdef _WIN32
// Commands run by cmd.exe.
constexpr const char* CHANGE_DIRECTORY = "cd /d ";

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Under a busy Wine server, starting the command interpreter now and then
// fails: system() gives -1 and nothing ran. The tool never ends with -1, so
// such a run is tried again, and said.
int runShell(const std::string& command) {
    int status = std::system(command.c_str());
    for (int attempt = 1; attempt < 3 && status == -1; ++attempt) {
        std::fprintf(stderr, "the command interpreter did not start (errno %d); trying again\n", errno);
        status = std::system(command.c_str());
    }
    return status;
}

std::string environmentPrefix(const std::vector<std::string>& env) {
    std::string prefix;
    for (const auto& setting : env) {
        prefix += "set \"" + setting + "\" && ";
    }
    return prefix;
}

// The fatal path ends with the prompt of the command interpreter's "pause",
// worded one way by Windows and another by Wine; after a key it may add a
// line break.
constexpr std::string_view PAUSE_PROMPTS[] = {"Press any key to continue . . . ", "Press any key to continue... "};

// The console output as the tests compare it: stdout is in text mode, so
// each line break arrives as CR LF; and the pause prompt that must end the
// output after a fatal message (and the line that says why, if any) is taken
// off. Where it is missing, a note in the text makes the comparison fail.
std::string argument(const std::string& text) { return "\"" + text + "\""; }

std::string streamText(const std::string& raw) { return replaceAll(raw, "\r\n", "\n"); }

std::string comparableText(const std::string& raw) {
    std::string text = streamText(raw);
    const auto fatal = text.rfind("Fatal Error: ");
    if (fatal == std::string::npos) {
        return text;
    }
    const auto fatalEnd = text.find('\n', fatal);
    if (fatalEnd != std::string::npos) {
        for (const auto prompt : PAUSE_PROMPTS) {
            for (const std::string& ending : {std::string(prompt), std::string(prompt) + "\n"}) {
                if (text.size() >= fatalEnd + 1 + ending.size() && text.ends_with(ending)) {
                    text.resize(text.size() - ending.size());
                    return text;
                }
            }
        }
    }
    return text + "[no pause after the fatal message]";
}
#else
constexpr const char* CHANGE_DIRECTORY = "cd ";

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string environmentPrefix(const std::vector<std::string>& env) {
    std::string prefix = "env";
    bool busGiven = false;
    for (const auto& setting : env) {
        prefix += " '" + setting + "'";
        busGiven = busGiven || setting.rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) == 0;
    }
    if (!busGiven) {
        prefix += " DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/docroot-switch-test-bus";
    }
    return prefix;
}

std::string argument(const std::string& text) { return "'" + replaceAll(text, "'", "'\\''") + "'"; }

std::string streamText(const std::string& raw) { return raw; }

std::string comparableText(const std::string& raw) { return raw; }
#endif

}  // namespace

std::string consoleText(const std::string& raw) { return comparableText(raw); }

ScopedTempDir::ScopedTempDir() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() / ("docroot-test-" + std::to_string(seed()));
        if (fs::create_directory(candidate)) {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

OtherFileSystemDir::OtherFileSystemDir(const fs::path& near) {
#ifndef _WIN32
    struct stat shm {};
    struct stat nearInfo {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(near.c_str(), &nearInfo) != 0 || shm.st_dev == nearInfo.st_dev) {
        return;
    }
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && !available; ++attempt) {
        path = fs::path("/dev/shm") / ("docroot-test-" + std::to_string(seed()));
        available = fs::create_directory(path);
    }
#else
    (void)near;
#endif
}

OtherFileSystemDir::~OtherFileSystemDir() {
    if (available) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

void writeFile(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

CapturedConsole::CapturedConsole(std::string input) : console{readerFromText(std::move(input)), nullptr} {
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && console.output == nullptr; ++attempt) {
        file_ = fs::temp_directory_path() / ("docroot-console-" + std::to_string(seed()));
        if (!fs::exists(file_)) {
            console.output = std::fopen(file_.string().c_str(), "w+b");
        }
    }
    if (console.output == nullptr) {
        throw std::runtime_error("cannot create a temporary file");
    }
}

CapturedConsole::~CapturedConsole() {
    std::fclose(console.output);
    std::error_code ignored;
    fs::remove(file_, ignored);
}

std::string CapturedConsole::output() {
    std::fflush(console.output);
    std::rewind(console.output);
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, console.output)) > 0;) {
        text.append(chunk, got);
    }
    return text;
}

fs::path outputFileOf(const fs::path& workDir) { return workDir.parent_path() / "stdout.txt"; }

RunResult runProgram(const fs::path& workDir, std::string_view input, const std::vector<std::string>& env,
                     const std::string& wrapper, const fs::path& program) {
    const fs::path in = workDir.parent_path() / "stdin.txt";
    const fs::path out = outputFileOf(workDir);
    writeFile(in, input);
    writeFile(out, "");
    const std::string command = CHANGE_DIRECTORY + quoted(workDir) + " && " + environmentPrefix(env) + " " + wrapper +
                                " " + quoted(program) + " < " + quoted(in) + " > " + quoted(out);
    RunResult result;
    result.status = runShell(command);
    result.output = comparableText(readFile(out));
    return result;
}

CommandResult runWithArguments(const fs::path& workDir, const std::vector<std::string>& args,
                               const std::vector<std::string>& env, const std::string& wrapper,
                               const fs::path& program) {
    const fs::path in = workDir.parent_path() / "stdin.txt";
    const fs::path out = workDir.parent_path() / "stdout.txt";
    const fs::path err = workDir.parent_path() / "stderr.txt";
    writeFile(in, "");
    // A run that never started must not show the output of the one before.
    writeFile(out, "");
    writeFile(err, "");
    std::string command =
        CHANGE_DIRECTORY + quoted(workDir) + " && " + environmentPrefix(env) + " " + wrapper + " " + quoted(program);
    for (const auto& arg : args) {
        command += " " + argument(arg);
    }
    command += " < " + quoted(in) + " > " + quoted(out) + " 2> " + quoted(err);
    CommandResult result;
    result.status = runShell(command);
    result.out = streamText(readFile(out));
    result.err = streamText(readFile(err));
    return result;
}

RunResult runProgramScripted(const fs::path& workDir, std::string_view script) {
#ifdef _WIN32
    // Wine's cmd.exe runs the two sides of a pipe one after the other, so a
    // script could never answer a prompt while the program waits for it.
    (void)workDir;
    (void)script;
    throw std::logic_error("scripted input needs a POSIX shell; guard the test with #ifndef _WIN32");
#else
    const fs::path scriptFile = workDir.parent_path() / "input.sh";
    const fs::path out = outputFileOf(workDir);
    writeFile(scriptFile, script);
    writeFile(out, "");
    const std::string command = "cd " + quoted(workDir) + " && OUT=" + quoted(out) + " timeout 60 sh " +
                                quoted(scriptFile) + " | " + environmentPrefix({}) + " " + quoted(DOCROOT_SWITCH_EXE) +
                                " > " + quoted(out);
    RunResult result;
    result.status = runShell(command);
    result.output = readFile(out);
    return result;
#endif
}

}  // namespace docroot::testing
