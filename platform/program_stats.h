// The program cache as code without a GL header sees it: how many shader
// variants the context has built (for tests and traces), and building known
// ones ahead of the frames that need them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/shader_key.h"

namespace platform {

// Variants built (failed ones included) since the GL context was made.
size_t ProgramCount();
// Their keys, in the order they were built.
std::vector<ProgramKey> ProgramKeys();

// Builds every variant of keys not built yet, with the current GL context, so
// that the first frame drawing with one does not wait for its compiling (a web
// page builds the show's known variants before its music starts). Returns how
// many it built.
size_t BuildPrograms(const ProgramKey* keys, size_t count);

}  // namespace platform
