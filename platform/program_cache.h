// The shader variants made so far, one per ProgramKey, for the life of the GL
// context: a variant is compiled and linked the first time a draw needs it and
// found again by a probe of a small open-addressed table, so a warm frame
// allocates nothing and compiles nothing.
#pragma once

#include "platform/program_stats.h"
#include "platform/shaders.h"

namespace platform {

// The program for the key, built on first use; null when it cannot be built
// (said once on stderr; the key is remembered as failed).
ShaderProgram* FindProgram(const ProgramKey& key);
// Deletes every program; called while the context is still current, just
// before it goes.
void DeletePrograms();

}  // namespace platform
