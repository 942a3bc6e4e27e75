// The title part's schedule as functions of the part time t (seconds from the
// part's start, 0 at 31 s of the show): the scene's keyframe, the flash, the
// scene's fade and the logo and number coming in. UpdatePart reads its values
// from here; tests read them too.
#pragma once

#include <cstdint>

namespace title {

constexpr float kLastSceneFrame = 700.0f;

// Keyframe frame the scene shows at t: 700 frames over 13 s, then the last holds.
float SceneFrame(float t);
// Alpha of the white flash, or -1 once it is gone.
int FlashAlpha(float t);
// Material alpha of the scene's geometry in this frame.
float SceneAlpha(float t);
// The logo's centre x and alpha, and the number's size and alpha; false while
// they have not appeared yet.
bool LogoPlace(float t, float* x, int32_t* alpha);
bool NumberPlace(float t, float* size, int32_t* alpha);

}  // namespace title
