// timeGetTime over the monotonic system clock, or over a virtual count that only
// the program moves (deterministic runs: stills, capture, benchmarks, tests).
#include <chrono>

#include "platform/mmsystem.h"

namespace {

bool gVirtual = false;
DWORD gVirtualMs = 0;
DWORD gLagFromMs = 0;
DWORD gLagMs = 0;
// Another clock the real readings follow (a sound output's), and what is added
// to the readings of the clock followed so that a change of clock does not show
// as a jump.
DWORD (*gSource)() = nullptr;
DWORD gSourceOffsetMs = 0;

DWORD SystemMs() {
    // Like the platform's timer: milliseconds since an arbitrary origin, wrapping
    // after 2^32 ms; only differences of readings mean anything.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<DWORD>(static_cast<unsigned long long>(ms));
}

DWORD RealMs() {
    return (gSource != nullptr ? gSource() : SystemMs()) + gSourceOffsetMs;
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

void FollowRealClock(DWORD (*source)()) {
    const DWORD reading = RealMs();
    gSource = source;
    gSourceOffsetMs = 0;
    gSourceOffsetMs = reading - RealMs();
}

DWORD LaggedReading(DWORD now, DWORD fromMs, DWORD lagMs) {
    return now - fromMs < lagMs ? fromMs : now - lagMs;
}

}  // namespace platform
