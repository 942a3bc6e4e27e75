// libmpg123's own messages kept off standard error (quiet_mpg123.cpp says how).
#pragma once

namespace platform {

// Called where the sound starts, so that every program that plays music links
// the quiet handles.
void KeepMpg123Quiet();

}  // namespace platform
