// Console control events. Ctrl-C and Ctrl-Break are only recorded while
// held, and otherwise end the process at once. On Windows a closed window
// (or a logoff or shutdown) ends the process whatever the handler does,
// about five seconds after the event (Wine leaves it running): the handler
// uses that time to ask for a start that is owed, and to let the held change
// finish.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "os/interrupt.h"
#include "os/service_manager.h"

namespace docroot::os {

namespace {

constexpr int CTRL_C_STATUS = 130;      // 128 + SIGINT
constexpr int CTRL_BREAK_STATUS = 149;  // 128 + SIGBREAK
constexpr int CLOSE_STATUS = 129;       // 128 + SIGHUP
// Windows ends the process five seconds after a close event; the handler
// returns a little before, so that its end is its own.
constexpr std::chrono::milliseconds CLOSE_BUDGET{4500};
constexpr std::chrono::milliseconds CLOSE_POLL{50};

std::atomic<bool> held{false};
std::atomic<int> recorded{0};

std::mutex owedLock;
std::string owedService;  // guarded by owedLock

void record(int status) {
    int none = 0;
    recorded.compare_exchange_strong(none, status);
}

std::string owed() {
    const std::lock_guard<std::mutex> guard(owedLock);
    return owedService;
}

// One start request of its own; the tool's thread may be asking too, and
// whichever is accepted first settles it. True when this one was accepted.
bool askForOwedStart(ServiceManager& manager, bool& connected) {
    const std::string service = owed();
    if (service.empty()) {
        return false;
    }
    if (!connected) {
        connected = manager.connect();
    }
    const StartResult answer = manager.start(service);
    if (answer != StartResult::StillStopping) {
        const std::lock_guard<std::mutex> guard(owedLock);
        if (owedService == service) {
            owedService.clear();
        }
    }
    return answer == StartResult::Accepted;
}

void whileClosing() {
    const auto deadline = std::chrono::steady_clock::now() + CLOSE_BUDGET;
    const auto manager = makeServiceManager();
    bool connected = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (askForOwedStart(*manager, connected)) {
            // The start was the last step of the change. The tool's thread
            // would now be refused as if the service were still stopping
            // (ERROR_SERVICE_ALREADY_RUNNING) and hold the change until its
            // own limit: Wine, unlike Windows, does not end the process.
            ::ExitProcess(CLOSE_STATUS);
        }
        if (!held && owed().empty()) {
            return;
        }
        std::this_thread::sleep_for(CLOSE_POLL);
    }
}

BOOL WINAPI onControl(DWORD event) {
    if (!held) {
        // Ends the process at once, as the console's own handling does, but
        // with the status an interrupt has everywhere: Wine's own handling
        // ends it with 0, which a script would take for success.
        if (event == CTRL_C_EVENT) {
            ::ExitProcess(CTRL_C_STATUS);
        }
        if (event == CTRL_BREAK_EVENT) {
            ::ExitProcess(CTRL_BREAK_STATUS);
        }
        return FALSE;  // a closed window: the system ends the process
    }
    switch (event) {
        case CTRL_C_EVENT:
            record(CTRL_C_STATUS);
            return TRUE;
        case CTRL_BREAK_EVENT:
            record(CTRL_BREAK_STATUS);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            record(CLOSE_STATUS);
            whileClosing();
            return TRUE;
        default:
            return FALSE;
    }
}

// In place from the program's start, so that an interrupt before the first
// change ends the process with the same status as one after it.
const bool handlerInstalled = ::SetConsoleCtrlHandler(onControl, TRUE) != FALSE;

}  // namespace

void holdInterrupts() {
    if (!held.exchange(true)) {
        recorded = 0;
    }
}

int heldInterrupt() { return recorded; }

void releaseInterrupts() {
    held = false;
    recorded = 0;
}

void startOwed(const std::string& service) {
    const std::lock_guard<std::mutex> guard(owedLock);
    owedService = service;
}

void startAnswered() {
    const std::lock_guard<std::mutex> guard(owedLock);
    owedService.clear();
}

}  // namespace docroot::os
