// The cube frame finale's schedule as functions of the part time t (seconds
// from the part's start, 0 at 241 s of the show): the mask's opening and
// closing, the captions, the closing pictures and the rippling surface's
// heights. UpdatePart reads its values from here; tests read them too.
#pragma once

#include <cstdint>

namespace finale {

// Half-size of the mask square at t, or a negative value when no mask shows:
// opening 130 t + 13 for t < 4, closing (t - 13) 260 + 13 for 13 <= t < 15.
float MaskHalfSize(float t);
bool MaskOpening(float t);
bool MaskClosing(float t);
// The captions: shown for 18 < t < 26, sliding 10 pixels a second.
struct Captions {
    bool on;
    float shift;
    int32_t alpha;
};
Captions CaptionSchedule(float t);
// Alpha of "the end" picture (shown for t > 39) and of the black quad (t > 45).
uint32_t EndAlpha(float t);
uint32_t BlackAlpha(float t);
// The surface's height at grid position (x, y) before the ripple: the bulge
// 30 (sin t + 2) sqrt(1 - 0.005 dx^2 - 0.005 dy^2) around (6 sin t, 6 cos t)
// within the radius sqrt(200), else 1.
float BulgeHeight(float x, float y, float t);
// The full height of an inner vertex: the bulge minus the ripple
// 6 cos(sqrt(x^2 (1 + sin t) + y^2 (1 + cos t))).
float SurfaceHeight(float x, float y, float t);

}  // namespace finale
