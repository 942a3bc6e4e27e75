// Drum sounds, all made from sines with falling pitch and filtered noise.
#include <cstdint>

#include "tools/content/music_synth.h"

namespace content::music {
namespace {

// The cymbals' top: the octave under 10 kHz carries them; above it they
// would only hiss.
constexpr double kHatLowPassHz = 9500.0;
constexpr double kCrashHighPassHz = 2500.0, kCrashLowPassHz = 7500.0;
constexpr double kCrashSeconds = 1.3;

uint32_t SeedOf(const Note& n) {
    return static_cast<uint32_t>(n.start * kSampleRate) * 2654435761u +
           static_cast<uint32_t>(n.voice) * 40503u + 1u;
}

// A sine whose pitch falls from (base + drop) to base, with a decay.
void RenderThump(const Note& n, Mix& mix, double base, double drop, double length, double decay,
                 float level) {
    NoteOutput out(mix, n, level, 0.05f);
    const size_t count = out.Room(length);
    const float pitchFall = DecayFactor(0.032);
    const float ampFall = DecayFactor(decay);
    float pitchEnv = 1.0f, amp = 1.0f;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        phase += (base + drop * pitchEnv) / kSampleRate;
        const float attack = i < 88 ? static_cast<float>(i) / 88.0f : 1.0f;
        float v = static_cast<float>(SineTurns(phase)) * amp * attack;
        v = 1.3f * v / (1.0f + 0.3f * (v < 0 ? -v : v));  // a little warmth
        out.Mono(i, v);
        pitchEnv *= pitchFall;
        amp *= ampFall;
    }
}

void RenderKick(const Note& n, Mix& mix) {
    RenderThump(n, mix, 47.0, 125.0, 0.45, 0.16, 0.75f * n.velocity);
    // The beater's click.
    NoteOutput out(mix, n, 0.25f * n.velocity, 0.0f);
    Noise noise(SeedOf(n));
    float env = 1.0f;
    const float fall = DecayFactor(0.0025);
    const size_t count = out.Room(0.015);
    for (size_t i = 0; i < count; ++i, env *= fall)
        out.Mono(i, noise.Next() * env);
}

void RenderTom(const Note& n, Mix& mix) {
    const double hz = MidiToHz(n.pitches[0]);
    RenderThump(n, mix, hz, hz * 0.6, 0.4, 0.14, 0.55f * n.velocity);
}

// Noise shaped by a high-pass and a 24 dB per octave low-pass, so cymbals and
// snares keep their sizzle in the octave below 10 kHz instead of hissing up to
// Nyquist; bodyHz > 0 adds a falling tone under it.
struct NoiseShape {
    double length;
    double decay;
    double highPassHz;
    double lowPassHz;
    double bodyHz;
    float bodyMix;
    float level;
    float send;
};

// The band-limiting chain of a noise voice: high-pass, then two low-pass stages.
struct NoiseBand {
    NoiseBand(double highPassHz, double lowPassHz) {
        high.Tune(highPassHz, 0.707);
        low1.Tune(lowPassHz, 0.707);
        low2.Tune(lowPassHz, 0.707);
    }
    float Step(float x) {
        high.Step(x);
        low1.Step(high.high);
        low2.Step(low1.low);
        return low2.low;
    }
    TptSvf high, low1, low2;
};

void RenderNoiseHit(const Note& n, Mix& mix, const NoiseShape& s) {
    NoteOutput out(mix, n, s.level * n.velocity, s.send);
    Noise noise(SeedOf(n));
    NoiseBand band(s.highPassHz, s.lowPassHz);
    const size_t count = out.Room(s.length);
    const float fall = DecayFactor(s.decay);
    const float bodyFall = DecayFactor(0.045);
    float env = 1.0f, bodyEnv = 1.0f;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const float shaped = band.Step(noise.Next());
        phase += s.bodyHz * (1.0 + 0.3 * bodyEnv) / kSampleRate;
        const float body = static_cast<float>(SineTurns(phase)) * bodyEnv * s.bodyMix;
        out.Mono(i, shaped * env * (1.0f - s.bodyMix) + body);
        env *= fall;
        bodyEnv *= bodyFall;
    }
}

void RenderClap(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.6f * n.velocity, 0.35f);
    Noise noise(SeedOf(n));
    Svf band;
    const float f = SvfCoefficient(1300.0);
    const size_t count = out.Room(0.35);
    const float burstFall = DecayFactor(0.005), tailFall = DecayFactor(0.085);
    float burst = 0.0f, tail = 1.0f;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || i == 480 || i == 960)
            burst = 1.0f;  // three hands, 11 ms apart
        band.Step(noise.Next(), f, 0.8f);
        const float env = i < 1320 ? burst : tail;
        out.Mono(i, band.band * env * 1.6f);
        burst *= burstFall;
        if (i >= 1320)
            tail *= tailFall;
    }
}

// A darker, shorter wash than a real ride of noise: band-limited below 8 kHz,
// a second of tail, so it marks the downbeat without a bar of hiss after it.
void RenderCrash(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.5f * n.velocity, 0.2f);
    Noise left(SeedOf(n)), right(SeedOf(n) ^ 0x5bd1e995u);
    NoiseBand bandL(kCrashHighPassHz, kCrashLowPassHz), bandR(kCrashHighPassHz, kCrashLowPassHz);
    const size_t count = out.Room(kCrashSeconds);
    const float fall = DecayFactor(0.32), flash = DecayFactor(0.04);
    float env = 1.0f, spike = 1.0f;
    for (size_t i = 0; i < count; ++i) {
        const float g = env * (0.7f + 0.6f * spike);
        out.Stereo(i, bandL.Step(left.Next()) * g, bandR.Step(right.Next()) * g);
        env *= fall;
        spike *= flash;
    }
}

// Band-passed noise whose centre rises from 300 Hz to 6 kHz while it swells.
void RenderRiser(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.45f * n.velocity, 0.4f);
    Noise left(SeedOf(n)), right(SeedOf(n) ^ 0x27d4eb2fu);
    Svf bl, br;
    const size_t count = out.Room(n.length);
    float f = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const double progress = static_cast<double>(i) / count;
        if (i % 64 == 0)
            f = SvfCoefficient(300.0 * Pow2(4.32 * progress));
        bl.Step(left.Next(), f, 0.5f);
        br.Step(right.Next(), f, 0.5f);
        const float g = static_cast<float>(progress * progress);
        out.Stereo(i, bl.band * g, br.band * g);
    }
}

}  // namespace

void RenderDrum(const Note& n, Mix& mix) {
    switch (n.voice) {
        case Voice::Kick:
            RenderKick(n, mix);
            break;
        case Voice::Tom:
            RenderTom(n, mix);
            break;
        case Voice::Snare:
            RenderNoiseHit(n, mix, {0.3, 0.085, 1500.0, 8000.0, 185.0, 0.35f, 0.75f, 0.25f});
            break;
        case Voice::ClosedHat:
            RenderNoiseHit(n, mix, {0.06, 0.014, 6500.0, kHatLowPassHz, 0.0, 0.0f, 0.9f, 0.02f});
            break;
        case Voice::OpenHat:
            RenderNoiseHit(n, mix, {0.4, 0.1, 5000.0, kHatLowPassHz, 0.0, 0.0f, 0.45f, 0.1f});
            break;
        case Voice::Clap:
            RenderClap(n, mix);
            break;
        case Voice::Crash:
            RenderCrash(n, mix);
            break;
        case Voice::Riser:
            RenderRiser(n, mix);
            break;
        default:
            break;
    }
}

}  // namespace content::music
