// Read once: the trace is decided for the whole run, and the check sits on
// every traced call.
#include "platform/trace.h"

#include <cstdlib>
#include <cstring>

namespace platform::gl {

bool TraceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("LOCKSTEP_TRACE_D3D");
        return value != nullptr && std::strcmp(value, "0") != 0 && value[0] != '\0';
    }();
    return enabled;
}

}  // namespace platform::gl
