// The box lattice's schedule as functions of the part time t (seconds from the
// part's start, 0 at 134 s of the show): the main camera's flights, the white
// flashes between them, the closing wipe and the caption. UpdatePart reads its
// values from here; tests read them too.
#pragma once

#include <cstdint>

#include "math/vector.h"

namespace lattice {

// Eye and target of the main camera at t: straight flights, an orbit from 10.5 s
// to 20.5 s. False exactly at 31 s, where no flight holds the clock and the
// camera stays where the last frame left it.
bool MainCameraAt(float t, Vector3* eye, Vector3* target);
// The flash at the start of each flight: alpha falling from 255 over a second.
// False outside the six windows (the first includes its start, the others not).
bool FlashAt(float t, uint32_t* alpha);
// The wipe's edges from 34 s on a screen w pixels wide.
struct WipeEdges {
    float left;
    float right;
};
WipeEdges WipeAt(float t, float w);
// The caption: shown for 13 < t < 18, sliding 20 pixels a second.
struct Caption {
    bool on;
    float x;
    int32_t alpha;
};
Caption CaptionAt(float t);

}  // namespace lattice
