#include "driver/interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t gSignal = 0;

void Note(int signal) {
    gSignal = signal;
}

}  // namespace

void CatchInterrupts() {
    gSignal = 0;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() {
    return gSignal;
}
