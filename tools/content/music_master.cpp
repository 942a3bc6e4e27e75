// The master stage: a tilt that takes some weight off the low end and lifts the
// presence band a little, the closing fade, the drive to the track's loudness,
// then the true-peak limiter under a ceiling that leaves the encoders room for
// their own overshoot.
#include "tools/content/music_synth.h"

namespace content::music {
namespace {

constexpr double kFadeStart = 279.0;  // seconds
constexpr double kFadeEnd = 289.0;
constexpr float kMasterGain = 1.88f;
constexpr float kCeiling =
    0.73f;  // -2.7 dBTP: the MP3 and AAC encoders overshoot it by 1 to 1.5 dB

// One-pole low-pass coefficients for 150 Hz and 2 kHz at 44.1 kHz (1 - e^(-2 pi f / rate)).
constexpr float kLowCorner = 0.02114f, kPresenceCorner = 0.24760f;
constexpr float kLowCut = 0.35f;       // the share of the lows taken out
constexpr float kPresenceLift = 0.5f;  // what is added above 2 kHz (+3.5 dB)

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

}  // namespace

void ApplyMaster(Mix& mix) {
    Tilt left, right;
    for (size_t i = 0; i < mix.frames; ++i) {
        const float g = FadeAt(i) * kMasterGain;
        mix.left[i] = left.Step(mix.left[i]) * g;
        mix.right[i] = right.Step(mix.right[i]) * g;
    }
    LimitTruePeak(mix.left, mix.right, kCeiling);
}

}  // namespace content::music
