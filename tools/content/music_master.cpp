// The master stage: a tilt that takes some weight off the low end and lifts the
// presence band, the closing fade, then a soft knee that rounds peaks off
// instead of clipping them, under a ceiling that leaves the encoder headroom.
#include "tools/content/music_synth.h"

namespace content::music {
namespace {

constexpr double kFadeStart = 279.0;  // seconds
constexpr double kFadeEnd = 289.0;
constexpr float kMasterGain = 1.25f;
constexpr float kKnee = 0.7f;
constexpr float kCeiling = 0.6f;  // -4.4 dBFS: the encoded squashed attacks overshoot by up to 3 dB

// One-pole low-pass coefficients for 150 Hz and 2 kHz at 44.1 kHz (1 - e^(-2 pi f / rate)).
constexpr float kLowCorner = 0.02114f, kPresenceCorner = 0.24760f;
constexpr float kLowCut = 0.35f;       // the share of the lows taken out
constexpr float kPresenceLift = 2.0f;  // what is added above 2 kHz (+9.5 dB)

struct Tilt {
    float low = 0, mid = 0;
    float Step(float x) {
        low += kLowCorner * (x - low);
        mid += kPresenceCorner * (x - mid);
        return x - kLowCut * low + kPresenceLift * (x - mid);
    }
};

float FadeAt(size_t frame) {
    const double t = static_cast<double>(frame) / kSampleRate;
    if (t <= kFadeStart)
        return 1.0f;
    if (t >= kFadeEnd)
        return 0.0f;
    const double g = (kFadeEnd - t) / (kFadeEnd - kFadeStart);
    return static_cast<float>(g * g);
}

// Linear below the knee, then bends smoothly towards 1 (same slope at the knee).
float SoftKnee(float x) {
    const float a = x < 0 ? -x : x;
    if (a <= kKnee)
        return x;
    const float z = (a - kKnee) / (1.0f - kKnee);
    const float y = kKnee + (1.0f - kKnee) * z / (1.0f + z);
    return x < 0 ? -y : y;
}

}  // namespace

void ApplyMaster(Mix& mix) {
    Tilt left, right;
    for (size_t i = 0; i < mix.frames; ++i) {
        const float g = FadeAt(i) * kMasterGain;
        mix.left[i] = kCeiling * SoftKnee(left.Step(mix.left[i]) * g);
        mix.right[i] = kCeiling * SoftKnee(right.Step(mix.right[i]) * g);
    }
}

}  // namespace content::music
