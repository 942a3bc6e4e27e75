/*
 * Each value is worked out afresh from t with no state kept, so times can be asked for in any
 * order. LogoPlace and NumberPlace write their outputs just when they return true, which leaves
 * the caller's earlier values standing.
 */
#include "parts/title_schedule.h"

namespace title {

namespace {

// min(trunc(seconds * 127.5), 255): two seconds from clear to opaque.
int32_t RampAlpha(float seconds) {
    const auto alpha = static_cast<int32_t>(seconds * 127.5f);
    return alpha > 255 ? 255 : alpha;
}

}  // namespace

float SceneFrame(float t) {
    // At 6.5 s this gives frame 350.
    const float frame = t * 53.846153f;
    return frame > kLastSceneFrame ? kLastSceneFrame : frame;
}

int FlashAlpha(float t) {
    if (!(t < 2.0f))
        return -1;
    return RampAlpha(2.0f - t);
}

float SceneAlpha(float t) {
    if (!(t > 13.0f))
        return 0.25f;
    // Jumps from 0.25 to 0.4 past 13 s, then reaches 0 at 15 s.
    const double alpha = 0.4 - static_cast<double>(t - 13.0f) * 0.2;
    return alpha < 0.0 ? 0.0f : static_cast<float>(alpha);
}

bool LogoPlace(float t, float* x, int32_t* alpha) {
    if (!(t > 12.0f))
        return false;
    *x = 200.0f + (t - 12.0f) * 20.0f;
    *alpha = RampAlpha(t - 12.0f);
    return true;
}

bool NumberPlace(float t, float* size, int32_t* alpha) {
    if (!(t > 11.0f))
        return false;
    *size = 128.0f + (t - 11.0f) * 10.0f;
    *alpha = RampAlpha(t - 11.0f);
    return true;
}

}  // namespace title
