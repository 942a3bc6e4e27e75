// The master stage: the closing fade, then a soft knee that rounds peaks off
// instead of clipping them.
#include "tools/content/music_synth.h"

namespace content::music {
namespace {

constexpr double kFadeStart = 279.0;  // seconds
constexpr double kFadeEnd = 289.0;
constexpr float kMasterGain = 1.0f;
constexpr float kKnee = 0.7f;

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
    for (size_t i = 0; i < mix.frames; ++i) {
        const float g = FadeAt(i) * kMasterGain;
        mix.left[i] = SoftKnee(mix.left[i] * g);
        mix.right[i] = SoftKnee(mix.right[i] * g);
    }
}

}  // namespace content::music
