#include "driver/display_resets.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/report.h"

namespace {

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

void StartDisplayResets(DisplayResets* resets, const std::vector<uint32_t>& timesMs) {
    *resets = DisplayResets{};
    resets->timesMs = timesMs;
    std::sort(resets->timesMs.begin(), resets->timesMs.end());
}

void PostDueDisplayReset(DisplayResets* resets, HWND window, uint32_t elapsedMs) {
    if (resets->posted) {
        // Frames run only once the queue is empty, so this one follows the rebuild.
        resets->posted = false;
        ++resets->done;
        std::fprintf(stderr,
                     "lockstep: %s: reset %d of %zu done at %u ms (resident %ld kB, peak %ld kB)\n",
                     platform::kSubjectDisplay, resets->done, resets->timesMs.size(), elapsedMs,
                     StatusKilobytes("VmRSS"), StatusKilobytes("VmHWM"));
    }
    if (resets->next >= resets->timesMs.size() || elapsedMs < resets->timesMs[resets->next])
        return;
    ++resets->next;
    resets->posted = true;
    PostMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
    PostMessageA(window, WM_SIZE, SIZE_RESTORED, (480 << 16) | 640);
}
