// Minimise and restore at chosen show times, for runs that test the display's
// rebuild on the real platform (LOCKSTEP_RESET_TIMES, a list of seconds like
// --frames; not listed in --help). Each time posts the two size messages a window
// gets when a person minimises and restores it; the frame after each rebuild
// says so on stderr with the process's resident memory, so that a run shows
// whether the rebuilds hold memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

// The environment variable that names the times.
inline constexpr const char* kResetTimesVariable = "LOCKSTEP_RESET_TIMES";

// A run's resets: the times (sorted), the next one due, and whether the last
// posting's rebuild is still to be reported.
struct DisplayResets {
    std::vector<uint32_t> timesMs;
    size_t next = 0;
    bool posted = false;
    int done = 0;
};

// Starts a run's resets (none when timesMs is empty).
void StartDisplayResets(DisplayResets* resets, const std::vector<uint32_t>& timesMs);
// Called once a frame: reports the rebuild the last posting caused, then posts
// the minimise and the restore when the next time is due.
void PostDueDisplayReset(DisplayResets* resets, HWND window, uint32_t elapsedMs);
