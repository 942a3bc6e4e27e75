#include "driver/display_resets.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/report.h"

namespace {

struct Resets {
    std::vector<uint32_t> timesMs;
    size_t next = 0;
    bool posted = false;
    int done = 0;
};
Resets gResets;

// A "Vm...: <n> kB" line of /proc/self/status; 0 when there is none.
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return 0;
}

}  // namespace

void StartDisplayResets(const std::vector<uint32_t>& timesMs) {
    gResets = Resets{};
    gResets.timesMs = timesMs;
    std::sort(gResets.timesMs.begin(), gResets.timesMs.end());
}

void PostDueDisplayReset(HWND window, uint32_t elapsedMs) {
    if (gResets.posted) {
        // Frames run only once the queue is empty, so this one follows the rebuild.
        gResets.posted = false;
        ++gResets.done;
        std::fprintf(stderr,
                     "lockstep: %s: reset %d of %zu done at %u ms (resident %ld kB, peak %ld kB)\n",
                     platform::kSubjectDisplay, gResets.done, gResets.timesMs.size(), elapsedMs,
                     StatusKilobytes("VmRSS"), StatusKilobytes("VmHWM"));
    }
    if (gResets.next >= gResets.timesMs.size() || elapsedMs < gResets.timesMs[gResets.next])
        return;
    ++gResets.next;
    gResets.posted = true;
    PostMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
    PostMessageA(window, WM_SIZE, SIZE_RESTORED, (480 << 16) | 640);
}
