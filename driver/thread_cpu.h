// The processor time this process's threads have run, as the kernel counts it
// (/proc/self/task/*/schedstat): the main thread's and the rasteriser's, so
// that a frame can be set against the work it handed over.
#pragma once

#include <cstdint>

// The threads watched; found once and kept open, so that a reading opens and
// allocates nothing.
struct ThreadCpu {
    static constexpr int kMaxThreads = 64;
    int mainFd = -1;
    int rasterFds[kMaxThreads] = {};
    int rasterCount = 0;
};

struct ThreadCpuReading {
    double mainMs = 0;
    double rasterMs = 0;  // summed over the rasteriser's threads
};

// Looks the threads up again (the rasteriser's threads are made with the GL
// context, and again after a display reset): the calling thread as the main
// one, every thread whose name starts with "llvmpipe-" as the rasteriser's.
// False when the kernel gives no counts.
bool WatchThreads(ThreadCpu* watch);
void UnwatchThreads(ThreadCpu* watch);
ThreadCpuReading ReadThreadCpu(const ThreadCpu& watch);

// The run time of one schedstat text ("<ns on cpu> <ns waiting> <slices>"), in
// ms; -1 when it does not start with a number.
double ScheduledMs(const char* text);
