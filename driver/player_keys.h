// The keys of a --player run, as video players have them: what each asks for
// at a show time, apart from the run that carries it out.
#pragma once

#include <cstdint>

#include "platform/win32.h"

enum class PlayerAction {
    kNone,         // not a player key (Escape and F12 end the show as always)
    kTogglePause,  // Space
    kSeek,         // to PlayerKey::targetMs
};

struct PlayerKey {
    PlayerAction action = PlayerAction::kNone;
    uint32_t targetMs = 0;
};

// Left/Right 5 s back and on, Down/Up 30 s, Page Up the start of the part
// playing (or, within its first second, of the one before), Page Down the next
// part's start, Home 0; while paused, comma and period one 20 ms frame back and
// on. Targets stay within the show.
PlayerKey PlayerKeyAt(WPARAM key, uint32_t nowMs, bool paused);
