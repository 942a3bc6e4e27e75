// The tunnel flight's schedules as functions of the part time t (seconds from
// the part's start, 0 at 168 s of the show): the centre line the camera flies
// along, the cross-section's morph, the sync-driven kicks and echoes, the blobs'
// slide, the wipe and the fades. UpdatePart reads its values from here; tests
// read them too.
#pragma once

#include <cstdint>

namespace tunnel {

// The tunnel's centre line at depth c.
float PathX(float c);
float PathY(float c);

// The cross-section's pair of profiles and blend at part time t (cycle 4, 3, 1, 2
// in 3.2 s).
struct ShapeMorph {
    int from;
    int to;
    float f;
};
ShapeMorph CrossSectionMorph(float t);

// Event schedules. Each takes the part time and whether its sync event fired in
// this frame.
struct Kick {
    int32_t on = 0;
    float start = 0.0f;
};
// Degrees; 150 to 50 over the part's first 0.5 s, and a kick widens it to 150 in
// 0.2 s and narrows it back in 0.5 s.
float FieldOfView(Kick* kick, float t, bool fired);
// The ball's depth offset: a kick pushes it back from -20 to -50 in 0.5 s, then it
// returns in 0.2 s.
float BallOffset(Kick* kick, float t, bool fired);
struct Echo {
    int32_t on = 0;
    float start = 0.0f;
    float value = 0.0f;
};
void UpdateEcho(Echo* echo, float t, bool fired);

// The blob's x before 34 s: -80, then sliding to -8 from 2 s to 4 s.
float BlobSlide(float t);
// The wipe's left edge at part time t on a screen w pixels wide; its right edge is
// w further.
float WipeLeft(float t, float w);
// 0 to 255: the storm's fade-in from 32 s and the black fade from 35 s.
uint32_t StormAlpha(float t);
uint32_t FadeAlpha(float t);

}  // namespace tunnel
