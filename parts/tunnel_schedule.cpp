/*
 * Turns part time into positions, angles, blends and alphas. Most functions depend on their
 * arguments alone. The kicks and the echo keep a flag and a start time in the caller's record, so
 * they are called frame by frame with t moving forward.
 */
#include "parts/tunnel_schedule.h"

#include <cmath>

namespace tunnel {

float PathX(float c) {
    return std::sin(0.01f * c) * 20.0f;
}

float PathY(float c) {
    return std::cos(0.02f * c) * 15.0f;
}

ShapeMorph CrossSectionMorph(float t) {
    struct Leg {
        int from;
        int to;
    };
    // Each leg lasts 200 steps of 4 ms.
    constexpr Leg kLegs[4] = {{4, 3}, {3, 1}, {1, 2}, {2, 4}};
    // t = 1 gives step 250: leg 1, profiles 3 to 1, f = 0.25. t must not be negative, or the leg
    // index would be too.
    const int x = static_cast<int>(250.0f * t) % 800;
    const int leg = x / 200;
    return ShapeMorph{kLegs[leg].from, kLegs[leg].to, static_cast<float>(x - 200 * leg) * 0.005f};
}

float FieldOfView(Kick* kick, float t, bool fired) {
    if (fired) {
        kick->on = 1;
        kick->start = t;
    }
    const float d = t - kick->start;
    if (kick->on && d < 0.2f)
        return 50.0f + 500.0f * d;
    if (kick->on) {
        // Restarting the clock here makes the return phase count from the peak; a fresh record
        // (off, start 0) therefore opens in that phase.
        kick->on = 0;
        kick->start = t;
        return 150.0f;
    }
    if (d < 0.5f)
        return 150.0f - 200.0f * d;
    return 50.0f;
}

float BallOffset(Kick* kick, float t, bool fired) {
    if (fired) {
        kick->on = 1;
        kick->start = t;
    }
    const float d = t - kick->start;
    if (kick->on && d < 0.5f)
        return -20.0f - 60.0f * d;
    if (kick->on) {
        kick->on = 0;
        kick->start = t;
        return -50.0f;
    }
    if (d < 0.2f)
        return -50.0f + 150.0f * d;
    return -20.0f;
}

void UpdateEcho(Echo* echo, float t, bool fired) {
    if (fired) {
        echo->on = 1;
        echo->start = t;
    }
    if (!echo->on)
        return;
    const float d = t - echo->start;
    if (d <= 0.5f)
        echo->value = 0.25f - 0.5f * d;
    else
        echo->on = 0;
}

float BlobSlide(float t) {
    if (t < 2.0f)
        return -80.0f;
    // x jumps from -80 to -30 at 2 s, then slides.
    if (t < 4.0f)
        return 11.0f * (t - 2.0f) - 30.0f;
    return -8.0f;
}

float WipeLeft(float t, float w) {
    return (w + 600.0f) * 0.333f * t - 600.0f;
}

uint32_t StormAlpha(float t) {
    // Needs t of at least 32; t = 34 gives 127.
    const auto a = static_cast<uint32_t>((t - 32.0f) * 63.75f);
    return a < 255u ? a : 255u;
}

uint32_t FadeAlpha(float t) {
    const auto a = static_cast<uint32_t>((t - 35.0f) * 84.915f);
    return a < 255u ? a : 255u;
}

}  // namespace tunnel
