// How many OpenGL state calls the device layer's cache made and skipped since
// the program started: a window on the cache for tests and traces, with no GL
// header needed.
#pragma once

namespace platform {

struct GlCallCounts {
    unsigned long made = 0;
    unsigned long skipped = 0;
};

GlCallCounts GetGlCallCounts();

}  // namespace platform
