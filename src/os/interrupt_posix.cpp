// The signals are caught only while held; otherwise they keep whatever the
// tool was started with, so Ctrl-C at a prompt ends it at once.
#include <signal.h>

#include <iterator>

#include "os/interrupt.h"

namespace docroot::os {

namespace {

constexpr int HELD_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_STATUS_BASE = 128;

volatile sig_atomic_t recorded = 0;
bool held = false;
struct sigaction previous[std::size(HELD_SIGNALS)];

void record(int signal) {
    if (recorded == 0) {
        recorded = signal;
    }
}

}  // namespace

void holdInterrupts() {
    if (held) {
        return;
    }
    recorded = 0;
    struct sigaction action {};
    action.sa_handler = record;
    sigemptyset(&action.sa_mask);
    for (const int signal : HELD_SIGNALS) {
        sigaddset(&action.sa_mask, signal);
    }
    // Reads and waits go on where the signal found them.
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < std::size(HELD_SIGNALS); ++index) {
        sigaction(HELD_SIGNALS[index], nullptr, &previous[index]);
        // A signal the tool was started to ignore (a background job's Ctrl-C) stays ignored.
        if (previous[index].sa_handler != SIG_IGN) {
            sigaction(HELD_SIGNALS[index], &action, nullptr);
        }
    }
    held = true;
}

int heldInterrupt() { return recorded == 0 ? 0 : SIGNAL_STATUS_BASE + recorded; }

void releaseInterrupts() {
    if (!held) {
        return;
    }
    for (std::size_t index = 0; index < std::size(HELD_SIGNALS); ++index) {
        sigaction(HELD_SIGNALS[index], &previous[index], nullptr);
    }
    held = false;
    recorded = 0;
}

// Here the held signals cannot end the process during the restart, so no
// start is ever left owed.
void startOwed(const std::string& /*service*/) {}
void startAnswered() {}

}  // namespace docroot::os
