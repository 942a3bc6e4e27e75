// The master's true-peak limiter. The peak it holds under the ceiling is the
// peak of the signal four times oversampled, the one a decoder's or a
// converter's reconstruction filter brings back between the samples; a gain
// that only watched the samples would let those peaks through, and the codecs
// after it add their own overshoot on top. The gain looks ahead, ramps down
// over the look-ahead so that it never steps, and recovers slowly.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "tools/content/music_synth.h"

namespace content::music {
namespace {

constexpr int kOversample = 4;
constexpr int kHalfTaps = 8;       // taps each side of an interpolated point
constexpr size_t kLookAhead = 64;  // frames, 1.5 ms
constexpr double kRelease = 0.08;  // seconds to recover to 1/e of a reduction

using Phase = std::array<float, 2 * kHalfTaps>;

// cos(2 pi turns).
double CosTurns(double turns) {
    return SineTurns(turns + 0.25);
}

// Windowed-sinc interpolators for the points 1/4, 2/4 and 3/4 of the way to the
// next sample (Blackman window over the taps), each normalised to unit gain.
std::array<Phase, kOversample - 1> Interpolators() {
    std::array<Phase, kOversample - 1> phases{};
    for (int p = 1; p < kOversample; ++p) {
        double sum = 0.0;
        for (int k = 0; k < 2 * kHalfTaps; ++k) {
            const double d = (k - kHalfTaps + 1) - static_cast<double>(p) / kOversample;
            const double sinc = SineTurns(0.5 * d) / (kPi * d);
            const double w =
                0.42 + 0.5 * CosTurns(0.5 * d / kHalfTaps) + 0.08 * CosTurns(d / kHalfTaps);
            phases[p - 1][k] = static_cast<float>(sinc * w);
            sum += sinc * w;
        }
        for (float& c : phases[p - 1])
            c = static_cast<float>(c / sum);
    }
    return phases;
}

// The largest magnitude of a channel between frame i and frame i + 1, the
// frames themselves included.
float IntervalPeak(const std::vector<float>& x, size_t i,
                   const std::array<Phase, kOversample - 1>& phases) {
    float peak = std::max(std::abs(x[i]), i + 1 < x.size() ? std::abs(x[i + 1]) : 0.0f);
    for (const Phase& h : phases) {
        float v = 0.0f;
        for (int k = 0; k < 2 * kHalfTaps; ++k) {
            const long at = static_cast<long>(i) + k - kHalfTaps + 1;
            if (at >= 0 && at < static_cast<long>(x.size()))
                v += h[k] * x[at];
        }
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

// Per frame, the gain that keeps the intervals on both sides under the ceiling.
std::vector<float> NeededGain(const std::vector<float>& left, const std::vector<float>& right,
                              float ceiling) {
    const auto phases = Interpolators();
    std::vector<float> need(left.size(), 1.0f);
    float before = 0.0f;
    for (size_t i = 0; i < left.size(); ++i) {
        const float after = std::max(IntervalPeak(left, i, phases), IntervalPeak(right, i, phases));
        const float peak = std::max(before, after);
        if (peak > ceiling)
            need[i] = ceiling / peak;
        before = after;
    }
    return need;
}

// The smallest need over the look-ahead, released slowly, then averaged over
// the look-ahead: every frame the average covers was already at or under the
// need of the frame it ends on, so the ramp reaches each peak's gain in time.
std::vector<float> SmoothGain(const std::vector<float>& need) {
    const size_t n = need.size();
    std::vector<float> held(n);
    std::deque<size_t> window;  // indices of increasing need
    size_t next = 0;
    const float recover = 1.0f - DecayFactor(kRelease);
    float released = 1.0f;
    for (size_t i = 0; i < n; ++i) {
        for (; next < n && next <= i + kLookAhead; ++next) {
            while (!window.empty() && need[window.back()] >= need[next])
                window.pop_back();
            window.push_back(next);
        }
        while (window.front() < i)
            window.pop_front();
        released = std::min(need[window.front()], released + (1.0f - released) * recover);
        held[i] = released;
    }
    std::vector<float> gain(n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sum += held[i];
        if (i > kLookAhead)
            sum -= held[i - kLookAhead - 1];
        gain[i] = static_cast<float>(sum / static_cast<double>(std::min(i + 1, kLookAhead + 1)));
    }
    return gain;
}

}  // namespace

void LimitTruePeak(std::vector<float>& left, std::vector<float>& right, float ceiling) {
    const std::vector<float> gain = SmoothGain(NeededGain(left, right, ceiling));
    for (size_t i = 0; i < gain.size(); ++i) {
        left[i] *= gain[i];
        right[i] *= gain[i];
    }
}

}  // namespace content::music
