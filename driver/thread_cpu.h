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
    double mainQueuedMs = 0;  // the main thread ready to run, waiting for a processor
    double rasterMs = 0;      // summed over the rasteriser's threads
};

// Looks the threads up again (the rasteriser's threads are made with the GL
// context, and again after a display reset): the calling thread as the main
// one, every thread whose name starts with "llvmpipe-" as the rasteriser's.
// False when the kernel gives no counts.
bool WatchThreads(ThreadCpu* watch);
void UnwatchThreads(ThreadCpu* watch);
ThreadCpuReading ReadThreadCpu(const ThreadCpu& watch);

// One schedstat text ("<ns on a processor> <ns waiting for one> <slices>"):
// the two times in ms; false (and both 0) when it does not start with two
// numbers.
bool ParseSchedstat(const char* text, double* runMs, double* queuedMs);
