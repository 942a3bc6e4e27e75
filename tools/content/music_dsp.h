// Small signal-processing helpers for the music synthesiser.
// Conventions: phases are in turns (1.0 = one cycle), times in seconds, sample
// values nominally in [-1, 1]. Everything uses only +, -, *, / and floor, so the
// same source gives the same bits on every machine (no libm transcendental
// functions, whose last bits differ between library versions).
#pragma once

#include <cmath>
#include <cstdint>

namespace content::music {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// sin(2 pi turns), to about 1e-9, by folding into a quarter turn and a Taylor
// polynomial.
inline double SineTurns(double turns) {
    double x = turns - std::floor(turns);
    double sign = 1.0;
    if (x > 0.5) {
        x -= 0.5;
        sign = -1.0;
    }
    if (x > 0.25)
        x = 0.5 - x;
    const double t = 2.0 * kPi * x;
    const double t2 = t * t;
    double p = 1.0 / 39916800.0;  // 1/11!
    p = 1.0 / 362880.0 - t2 * p;
    p = 1.0 / 5040.0 - t2 * p;
    p = 1.0 / 120.0 - t2 * p;
    p = 1.0 / 6.0 - t2 * p;
    p = 1.0 - t2 * p;
    return sign * t * p;
}

// e^x for |x| < 700, by halving ln 2 steps and a Taylor polynomial.
inline double Exp(double x) {
    constexpr double kLn2 = 0.69314718055994530942;
    const double n = std::floor(x / kLn2 + 0.5);
    const double r = x - n * kLn2;
    double p = 1.0;
    for (int k = 13; k >= 1; --k)
        p = 1.0 + p * r / k;
    return std::ldexp(p, static_cast<int>(n));
}

inline double Pow2(double x) {
    return Exp(x * 0.69314718055994530942);
}

// Frequency of a MIDI note number (A4 = 69 = 440 Hz).
inline double MidiToHz(double note) {
    return 440.0 * Pow2((note - 69.0) / 12.0);
}

// Per-sample factor of an exponential decay that falls to 1/e in tau seconds.
inline float DecayFactor(double tau) {
    return static_cast<float>(Exp(-1.0 / (tau * kSampleRate)));
}

// Our own generator (xorshift32), so noise never depends on the C library.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    // Uniform in [-1, 1).
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

  private:
    uint32_t state_;
};

// The correction that removes most aliasing from a saw or square step
// (polynomial band-limited step); t is the phase, dt the phase increment.
inline float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Band-limited sawtooth oscillator in [-1, 1].
struct Saw {
    float phase = 0.0f;
    float Next(float dt) {
        const float v = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Chamberlin state-variable filter: low-pass and band-pass outputs.
struct Svf {
    float low = 0.0f;
    float band = 0.0f;
    // f = 2 sin(pi fc / fs), damping = 1 / Q.
    void Step(float in, float f, float damping) {
        low += f * band;
        const float high = in - low - damping * band;
        band += f * high;
    }
};

// Coefficient f of the state-variable filter for a cut-off in Hz, kept in the
// filter's stable range.
inline float SvfCoefficient(double cutoffHz) {
    const double fc = cutoffHz < 20.0 ? 20.0 : (cutoffHz > 7000.0 ? 7000.0 : cutoffHz);
    return static_cast<float>(2.0 * SineTurns(0.5 * fc / kSampleRate));
}

// A state-variable filter in the trapezoidal (zero-delay feedback) form: unlike
// the Chamberlin filter it stays stable and keeps its tuning up to Nyquist, so
// it can shape the top octaves (hats, cymbals). 12 dB per octave.
struct TptSvf {
    float g = 0, k = 0, a1 = 0, a2 = 0, a3 = 0;
    float s1 = 0, s2 = 0;
    float low = 0, band = 0, high = 0;
    // q = 0.707 is Butterworth.
    void Tune(double cutoffHz, double q) {
        const double turns = 0.5 * cutoffHz / kSampleRate;  // tan(pi fc / fs)
        const double t = SineTurns(turns) / SineTurns(turns + 0.25);
        g = static_cast<float>(t);
        k = static_cast<float>(1.0 / q);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void Step(float in) {
        const float v3 = in - s2;
        const float v1 = a1 * s1 + a2 * v3;
        const float v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        low = v2;
        band = v1;
        high = in - k * v1 - v2;
    }
};

// Left and right gains of an equal-power pan; pan in [-1, 1].
struct PanGains {
    float left;
    float right;
};
inline PanGains Pan(double pan) {
    const double a = (pan + 1.0) * 0.125;  // quarter turn across the field
    return {static_cast<float>(SineTurns(a + 0.25)), static_cast<float>(SineTurns(a))};
}

}  // namespace content::music
