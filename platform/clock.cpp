// timeGetTime over the monotonic system clock, or over a virtual count that only
// the program moves (deterministic runs: stills, capture, benchmarks, tests).
#include <chrono>

#include "platform/mmsystem.h"

namespace {

bool gVirtual = false;
DWORD gVirtualMs = 0;
DWORD gLagFromMs = 0;
DWORD gLagMs = 0;

DWORD RealMs() {
    // Like the platform's timer: milliseconds since an arbitrary origin, wrapping
    // after 2^32 ms; only differences of readings mean anything.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<DWORD>(static_cast<unsigned long long>(ms));
}

}  // namespace

DWORD timeGetTime() {
    if (gVirtual)
        return gVirtualMs;
    return platform::LaggedReading(RealMs(), gLagFromMs, gLagMs);
}

namespace platform {

void UseVirtualClock(DWORD startMs) {
    gVirtual = true;
    gVirtualMs = startMs;
}

void AdvanceVirtualClock(DWORD ms) {
    gVirtualMs += ms;  // unsigned: wraps like the real timer
}

void UseRealClock() {
    gVirtual = false;
}

bool IsVirtualClock() {
    return gVirtual;
}

void LagRealClock(DWORD lagMs) {
    gLagFromMs = RealMs();
    gLagMs = lagMs;
}

DWORD LaggedReading(DWORD now, DWORD fromMs, DWORD lagMs) {
    return now - fromMs < lagMs ? fromMs : now - lagMs;
}

}  // namespace platform
