// The signal handlers and what asks them.
#include "common/interrupts.hpp"

#include <csignal>

namespace common {

namespace {

// Volatile sig_atomic_t so the handler's write is seen by the code that polls it; it holds the
// first signal that came.
volatile std::sig_atomic_t received = 0;

extern "C" void noteSignal(int signal) {
    // A later signal leaves the first one recorded, so the exit status follows the first request
    // to stop.
    if (received == 0) received = signal;
}

}  // namespace

void watchInterrupts() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes interrupted reads and writes resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int interruptSignal() { return received; }

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

std::function<bool(double)> stoppingOnInterrupt(std::function<bool(double)> next) {
    return [next = std::move(next)](double fraction) {
        // Checked before `next`, so a stop request wins even when `next` would go on.
        if (received != 0) return false;
        return next ? next(fraction) : true;
    };
}

}  // namespace common
