#include "platform/raster_threads.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#ifndef __EMSCRIPTEN__
#include <sched.h>
#endif

namespace platform {

int UsableProcessors() {
#ifdef __EMSCRIPTEN__
    return 1;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
#endif
}

void ChooseRasterThreads() {
#ifndef __EMSCRIPTEN__
    constexpr char kThreadsVariable[] = "LP_NUM_THREADS";
    if (const char* value = std::getenv(kThreadsVariable); value != nullptr && *value != '\0')
        return;
    // The driver reads the variable once, when its screen is made; setting it
    // here, before the video subsystem starts, decides for the whole process
    // and for the processes it starts.
    setenv(kThreadsVariable, std::to_string(UsableProcessors()).c_str(), 1);
#endif
}

}  // namespace platform
