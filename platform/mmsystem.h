// The multimedia timer: milliseconds as a wrapping 32-bit count.
//
// The clock runs in one of two modes. Real: milliseconds of the monotonic system
// clock. Virtual: a count that only moves when the program advances it, so that a
// run renders the same frames at the same show times on every machine (stills,
// video capture, benchmarks, tests).
#pragma once

#include "platform/d3dtypes.h"

DWORD timeGetTime();

namespace platform {

// Switches timeGetTime to the virtual clock, which then reads startMs.
void UseVirtualClock(DWORD startMs = 0);
// Adds ms to the virtual clock (wrapping like the real one).
void AdvanceVirtualClock(DWORD ms);
// Back to the real clock.
void UseRealClock();
bool IsVirtualClock();

// The sound output hears a sample some milliseconds after it is handed over.
// From now on the real clock reads lagMs behind the system clock, so that the
// picture drawn for a reading shows with the sound heard at that reading; it
// stands still for the first lagMs instead of stepping back, so readings taken
// before never come out later than those after. 0 ends the lag.
void LagRealClock(DWORD lagMs);
// From now on the real clock moves with source (milliseconds of another clock,
// such as the sound heard so far), continuing from its present reading; null
// goes back to the system clock, again without a jump.
void FollowRealClock(DWORD (*source)());
// The reading at system time now of a clock lagging lagMs from system time
// fromMs on (all wrapping).
DWORD LaggedReading(DWORD now, DWORD fromMs, DWORD lagMs);

}  // namespace platform
