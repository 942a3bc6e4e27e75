#include "driver/interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t gSignal = 0;
bool gCaught = false;
struct sigaction gBeforeInt, gBeforeTerm;

void Note(int signal) {
    gSignal = signal;
}

}  // namespace

void CatchInterrupts() {
    gSignal = 0;
    if (gCaught)
        return;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &gBeforeInt);
    sigaction(SIGTERM, &action, &gBeforeTerm);
    gCaught = true;
}

void ReleaseInterrupts() {
    if (!gCaught)
        return;
    sigaction(SIGINT, &gBeforeInt, nullptr);
    sigaction(SIGTERM, &gBeforeTerm, nullptr);
    gCaught = false;
}

int InterruptSignal() {
    return gSignal;
}
