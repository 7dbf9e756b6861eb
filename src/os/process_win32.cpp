#include <windows.h>

#include <algorithm>
#include <vector>

#include "os/process.h"
#include "os/wide_win32.h"

namespace docroot::os {

const std::string_view SERVER_PROGRAM = "bin\\httpd.exe";
const ProgramConvention PROGRAM_CONVENTION = ProgramConvention::Windows;

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD EXIT_POLL_MS = 20;

// One argument as the C runtime of the started program splits it again:
// backslashes are literal unless they come before a quote.
void appendQuoted(std::string& line, const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value);
        }
        value = nullptr;
    }
};

// Reads what the pipe holds now, without waiting, keeping what fits in
// `maxOutput`. True when it read anything.
bool readAvailable(HANDLE pipe, std::string& output, std::size_t maxOutput, bool& open) {
    char buffer[4096];
    DWORD available = 0;
    bool read = false;
    while (open) {
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            open = false;  // every writer has gone and nothing is left
            break;
        }
        if (available == 0) {
            break;
        }
        DWORD got = 0;
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) {
            open = false;
            break;
        }
        output.append(buffer, std::min<std::size_t>(got, maxOutput - output.size()));
        read = true;
    }
    return read;
}

}  // namespace

ProgramRun runCapturing(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds limit, std::size_t maxOutput) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!::CreatePipe(&readEnd.value, &writeEnd.value, &inherited, 0) ||
        !::SetHandleInformation(readEnd.value, HANDLE_FLAG_INHERIT, 0)) {
        run.error = static_cast<ErrorCode>(::GetLastError());
        return run;
    }
    // The tool's own input stays with the tool.
    Handle noInput;
    noInput.value = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (noInput.value == INVALID_HANDLE_VALUE) {
        run.error = static_cast<ErrorCode>(::GetLastError());
        return run;
    }
    const auto programPath = widePath(program);
    if (!programPath.ok()) {
        run.error = programPath.error;
        return run;
    }
    std::string line;
    appendQuoted(line, program);
    for (const auto& arg : args) {
        line += ' ';
        appendQuoted(line, arg);
    }
    std::wstring commandLine = toUtf16(line);
    // Only the two handles meant for it pass to the program, not every
    // inheritable handle the tool holds (its own console files among them).
    HANDLE passed[] = {noInput.value, writeEnd.value};
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
        run.error = static_cast<ErrorCode>(::GetLastError());
        return run;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = noInput.value;
    startup.StartupInfo.hStdOutput = writeEnd.value;
    startup.StartupInfo.hStdError = writeEnd.value;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    run.started = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof passed,
                                              nullptr, nullptr) &&
                  ::CreateProcessW(programPath.value.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                   &startup.StartupInfo, &process);
    if (!run.started) {
        run.error = static_cast<ErrorCode>(::GetLastError());
        // Wine fails a program's path of 260 characters or more with "not
        // found" although the file is there.
        run.missing = ::GetFileAttributesW(programPath.value.c_str()) == INVALID_FILE_ATTRIBUTES &&
                      isNotFound(static_cast<ErrorCode>(::GetLastError()));
    }
    ::DeleteProcThreadAttributeList(list);
    writeEnd.reset();
    noInput.reset();
    if (!run.started) {
        return run;
    }
    Handle processHandle;
    processHandle.value = process.hProcess;
    ::CloseHandle(process.hThread);

    const auto deadline = Clock::now() + limit;
    bool outputOpen = true;
    for (;;) {
        // A program that is writing is read again at once.
        const DWORD pause = readAvailable(readEnd.value, run.output, maxOutput, outputOpen) ? 0 : EXIT_POLL_MS;
        if (::WaitForSingleObject(processHandle.value, pause) == WAIT_OBJECT_0) {
            run.finished = true;
            break;
        }
        if (Clock::now() >= deadline) {
            ::TerminateProcess(processHandle.value, 1);
            ::WaitForSingleObject(processHandle.value, INFINITE);
            break;
        }
    }
    // What the program wrote just before it ended.
    readAvailable(readEnd.value, run.output, maxOutput, outputOpen);
    DWORD exitCode = 0;
    if (run.finished && ::GetExitCodeProcess(processHandle.value, &exitCode)) {
        run.exitCode = static_cast<int>(exitCode);
    }
    return run;
}

namespace {

class ApartProcess final : public ApartProgram {
public:
    explicit ApartProcess(HANDLE process) { process_.value = process; }

    std::optional<int> exitStatus(std::chrono::milliseconds limit) override {
        DWORD exitCode = 0;
        if (::WaitForSingleObject(process_.value, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(process_.value, &exitCode)) {
            return std::nullopt;
        }
        return static_cast<int>(exitCode);
    }

private:
    Handle process_;
};

}  // namespace

// Without a console (DETACHED_PROCESS) the copy gets no close event and no
// Ctrl-C, and it is no process of the console's that Windows ends with the
// window; out of the tool's job, where that allows, so that closing the
// job with the tool does not end it either.
std::unique_ptr<ApartProgram> startOwnCopyApart(const std::vector<std::string>& args) {
    const std::string self = executablePath();
    const auto programPath = widePath(self);
    if (self.empty() || !programPath.ok()) {
        return nullptr;
    }
    std::string line;
    appendQuoted(line, self);
    for (const auto& arg : args) {
        line += ' ';
        appendQuoted(line, arg);
    }
    std::wstring commandLine = toUtf16(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    constexpr DWORD APART = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    const auto create = [&](DWORD flags) {
        return ::CreateProcessW(programPath.value.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                                nullptr, &startup, &process) != FALSE;
    };
    if (!create(APART | CREATE_BREAKAWAY_FROM_JOB) && !create(APART)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return std::make_unique<ApartProcess>(process.hProcess);
}

long currentProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

}  // namespace docroot::os
