// Closes the console under a running program as far as that program can
// tell: like Windows, it runs CtrlRoutine of kernel32 in the program's
// process on a new thread with CTRL_CLOSE_EVENT, and ends the process once
// the handlers have returned, or five seconds after the event, whichever
// comes first. Wine's own console never sends this event, and after the
// handlers it leaves the process running.
// With "alone", the program's threads are suspended first, so that only its
// console handler acts after the event.
//   close_console.exe PROGRAM_NAME [alone]
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr DWORD CLOSE_TIMEOUT_MS = 5000;

// The one process of that name that no other process of that name started:
// the program on the console, not a copy it started apart from it.
DWORD findProcess(const char* name) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::vector<std::pair<DWORD, DWORD>> named;  // each one's id and its parent's
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry)) {
        if (::_stricmp(entry.szExeFile, name) == 0) {
            named.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
        }
    }
    ::CloseHandle(snapshot);
    DWORD found = 0;
    int count = 0;
    for (const auto& [id, parent] : named) {
        if (std::none_of(named.begin(), named.end(), [parent](const auto& other) { return other.first == parent; })) {
            found = id;
            ++count;
        }
    }
    return count == 1 ? found : 0;
}

bool suspendThreadsOf(DWORD processId) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int suspended = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) {
            continue;
        }
        const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread != nullptr && ::SuspendThread(thread) != static_cast<DWORD>(-1)) {
            ++suspended;
        }
        if (thread != nullptr) {
            ::CloseHandle(thread);
        }
    }
    ::CloseHandle(snapshot);
    return suspended > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool alone = argc == 3 && std::strcmp(argv[2], "alone") == 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !alone)) {
        std::fprintf(stderr, "usage: %s PROGRAM_NAME [alone]\n", argv[0]);
        return 2;
    }
    const DWORD processId = findProcess(argv[1]);
    if (processId == 0) {
        std::fprintf(stderr, "not exactly one process named %s\n", argv[1]);
        return 1;
    }
    const HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    if (process == nullptr || routine == nullptr) {
        std::fprintf(stderr, "cannot reach the process or CtrlRoutine: error %lu\n", ::GetLastError());
        return 1;
    }
    if (alone && !suspendThreadsOf(processId)) {
        std::fprintf(stderr, "cannot suspend the threads of %s\n", argv[1]);
        return 1;
    }
    const HANDLE thread = ::CreateRemoteThread(process, nullptr, 0, routine,
                                               reinterpret_cast<void*>(static_cast<DWORD_PTR>(CTRL_CLOSE_EVENT)), 0,
                                               nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "CreateRemoteThread failed: error %lu\n", ::GetLastError());
        return 1;
    }
    const ULONGLONG sent = ::GetTickCount64();
    const bool returned = ::WaitForSingleObject(thread, CLOSE_TIMEOUT_MS) == WAIT_OBJECT_0;
    const ULONGLONG took = ::GetTickCount64() - sent;
    DWORD status = 0;
    const bool endedItself = ::GetExitCodeProcess(process, &status) && status != STILL_ACTIVE;
    if (!endedItself) {
        ::TerminateProcess(process, CONTROL_C_EXIT);  // how Windows ends it
        ::WaitForSingleObject(process, INFINITE);
    }
    std::printf("%s after %llu ms; %s\n", returned ? "the handlers returned" : "the handlers still ran",
                static_cast<unsigned long long>(took),
                endedItself ? "the process had ended" : "the process was ended");
    return 0;
}
