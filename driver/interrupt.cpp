#include "driver/interrupt.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

#include "platform/options.h"

namespace {

// SIGPIPE too: a reader that went away (stderr piped into head) ends the run
// as any other interruption does, its unfinished files removed.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

volatile std::sig_atomic_t gSignal = 0;
bool gCaught = false;
bool gTakenAtStart = false;
struct sigaction gBefore[kSignalCount];

// The names the immediate end removes: fixed storage, since the handler may
// neither allocate nor lock. A slot is used while its flag is set, and its
// name is complete before the flag is.
constexpr int kSlots = 8;
char gNames[kSlots][PATH_MAX];
volatile std::sig_atomic_t gUsed[kSlots];
void (*volatile gEndAtOnceHook)() = nullptr;

void Write(const char* text) {
    ssize_t unused = write(STDERR_FILENO, text, std::strlen(text));
    (void)unused;
}

[[noreturn]] void EndAtOnce(int signal) {
    if (gEndAtOnceHook)
        gEndAtOnceHook();
    for (int i = 0; i < kSlots; ++i)
        if (gUsed[i])
            unlink(gNames[i]);
    Write("lockstep: ");
    Write(SignalName(signal));
    Write(" again: ended at once, its unfinished files removed\n");
    _exit(128 + signal);
}

void Note(int signal) {
    // Only a person presses Ctrl-C twice; tools such as timeout(1) send their
    // SIGTERM to the program and to its group, so it may come twice at once.
    if (gSignal == SIGINT && signal == SIGINT)
        EndAtOnce(signal);
    if (gSignal != 0)
        return;
    gSignal = signal;
    platform::WakeMessageWait();  // a minimised show waits for messages
}

void Install() {
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kSignals[i], &action, &gBefore[i]);
        // A signal the caller had ignored stays ignored (nohup, a background
        // job of a shell without job control).
        if (gBefore[i].sa_handler == SIG_IGN)
            sigaction(kSignals[i], &gBefore[i], nullptr);
    }
}

}  // namespace

void TakeSignalsAtStart() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    platform::LeaveSignalsAlone();
    Install();
    gTakenAtStart = true;
    // One that came before the program could take it (blocked by whoever
    // started it) is taken now, not never.
    sigset_t taken;
    sigemptyset(&taken);
    for (int s : kSignals)
        sigaddset(&taken, s);
    sigprocmask(SIG_UNBLOCK, &taken, nullptr);
}

void CatchInterrupts() {
    if (gTakenAtStart)
        return;
    gSignal = 0;
    if (gCaught)
        return;
    Install();
    gCaught = true;
}

void ReleaseInterrupts() {
    if (!gCaught)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &gBefore[i], nullptr);
    gCaught = false;
}

int InterruptSignal() {
    return gSignal;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGPIPE:
            return "SIGPIPE";
        default:
            return "a signal";
    }
}

int RemoveOnSignal(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i)
        if (!gUsed[i]) {
            std::memcpy(gNames[i], path.c_str(), path.size() + 1);
            gUsed[i] = 1;
            return i;
        }
    return -1;
}

void SetEndAtOnceHook(void (*hook)()) {
    gEndAtOnceHook = hook;
}

void KeepOnSignal(int slot) {
    if (slot >= 0 && slot < kSlots)
        gUsed[slot] = 0;
}
