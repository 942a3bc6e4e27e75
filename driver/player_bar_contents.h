// What the player's bar says at a show time: the time to the millisecond, the
// show's length, the part playing, the parts as segments, and whether the show
// is paused. The platform draws it (platform/player_bar.h).
#pragma once

#include <cstdint>

#include "platform/player_bar.h"

// How long the bar stays after a key of the player, in show time played.
inline constexpr uint32_t kPlayerBarShownMs = 2000;

platform::PlayerBar PlayerBarAt(uint32_t ms, bool paused);
