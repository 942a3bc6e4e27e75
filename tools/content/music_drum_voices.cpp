// Drum sounds, all made from sines with falling pitch and filtered noise.
#include <cstdint>

#include "tools/content/music_synth.h"

namespace content::music {
namespace {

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

// Noise made brighter by differencing (removes the low end) and darker by a
// one-pole low-pass; bodyHz > 0 adds a falling tone under it.
struct NoiseShape {
    double length;
    double decay;
    float brightness;  // 0 = differenced once, 1 = twice
    float lowPass;     // one-pole coefficient, 1 = open
    double bodyHz;
    float bodyMix;
    float level;
    float send;
};

void RenderNoiseHit(const Note& n, Mix& mix, const NoiseShape& s) {
    NoteOutput out(mix, n, s.level * n.velocity, s.send);
    Noise noise(SeedOf(n));
    const size_t count = out.Room(s.length);
    const float fall = DecayFactor(s.decay);
    const float bodyFall = DecayFactor(0.045);
    float env = 1.0f, bodyEnv = 1.0f, prev = 0.0f, prevDiff = 0.0f, low = 0.0f;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const float x = noise.Next();
        const float d1 = x - prev;
        const float d2 = d1 - prevDiff;
        prev = x;
        prevDiff = d1;
        low += s.lowPass * ((d1 + s.brightness * (d2 - d1)) - low);
        phase += s.bodyHz * (1.0 + 0.3 * bodyEnv) / kSampleRate;
        const float body = static_cast<float>(SineTurns(phase)) * bodyEnv * s.bodyMix;
        out.Mono(i, low * env * (1.0f - s.bodyMix) + body);
        env *= fall;
        bodyEnv *= bodyFall;
    }
}

void RenderClap(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.5f * n.velocity, 0.35f);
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

void RenderCrash(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.2f * n.velocity, 0.2f);
    Noise left(SeedOf(n)), right(SeedOf(n) ^ 0x5bd1e995u);
    const size_t count = out.Room(2.4);
    const float fall = DecayFactor(0.75), flash = DecayFactor(0.05);
    float env = 1.0f, spike = 1.0f, pl = 0.0f, pr = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float l = left.Next(), r = right.Next();
        const float g = env * (0.7f + 0.6f * spike);
        out.Stereo(i, (l - pl) * g, (r - pr) * g);
        pl = l;
        pr = r;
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
            RenderNoiseHit(n, mix, {0.3, 0.085, 0.3f, 0.6f, 185.0, 0.35f, 0.55f, 0.25f});
            break;
        case Voice::ClosedHat:
            RenderNoiseHit(n, mix, {0.06, 0.014, 1.0f, 1.0f, 0.0, 0.0f, 0.45f, 0.02f});
            break;
        case Voice::OpenHat:
            RenderNoiseHit(n, mix, {0.4, 0.1, 1.0f, 0.9f, 0.0, 0.0f, 0.22f, 0.1f});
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
