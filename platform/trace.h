// The call trace every DirectDraw, surface, device and program-cache call may
// write: a header of its own so the files that trace need not include the
// context (or each other) for it.
#pragma once

#include <cstdio>

#include "platform/report.h"

namespace platform::gl {

// True when LOCKSTEP_TRACE_D3D=1: every device, surface and DirectDraw call is
// logged to stderr.
bool TraceEnabled();

#define LOCKSTEP_TRACE(...)                                                    \
    do {                                                                       \
        if (::platform::gl::TraceEnabled()) {                                  \
            std::fprintf(stderr, "lockstep: %s: ", ::platform::kSubjectTrace); \
            std::fprintf(stderr, __VA_ARGS__);                                 \
            std::fputc('\n', stderr);                                          \
        }                                                                      \
    } while (0)

}  // namespace platform::gl
