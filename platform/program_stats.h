// How many shader variants the context has built: a window on the program
// cache for tests and traces, with no GL header needed.
#pragma once

#include <cstddef>

namespace platform {

// Variants built (failed ones included) since the GL context was made.
size_t ProgramCount();

}  // namespace platform
