// Pitched instruments: bass, sub bass, pads, lead, arpeggio pluck, FM bell and
// chord stab. Most are detuned band-limited saws through a state-variable
// low-pass whose cut-off follows an envelope.
#include "tools/content/music_synth.h"

namespace content::music {
namespace {

// Linear attack, hold while the key is down, exponential release.
class Gate {
  public:
    Gate(double attack, double held, double release)
        : attack_(attack * kSampleRate + 1.0),
          end_(static_cast<size_t>(held * kSampleRate)),
          fall_(DecayFactor(release)),
          length_(held + 5.0 * release) {}
    float Next(size_t i) {
        if (i < end_) {
            const double a = i / attack_;
            value_ = a < 1.0 ? static_cast<float>(a) : 1.0f;
        } else {
            value_ *= fall_;
        }
        return value_;
    }
    double Length() const { return length_; }

  private:
    double attack_;
    size_t end_;
    float fall_;
    double length_;
    float value_ = 0.0f;
};

float PhaseStep(double midi, double cents) {
    return static_cast<float>(MidiToHz(midi + cents / 100.0) / kSampleRate);
}

void RenderBass(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.34f * n.velocity, 0.0f);
    Gate gate(0.002, n.length, 0.012);
    const size_t count = out.Room(gate.Length());
    const float dt = PhaseStep(n.pitches[0], 0.0);
    const float fall = DecayFactor(0.07);
    Saw saw;
    Svf lp;
    float env = 1.0f, f = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (i % 16 == 0)
            f = SvfCoefficient(170.0 + 1500.0 * env);
        const float x = 0.6f * saw.Next(dt) + 0.5f * static_cast<float>(SineTurns(saw.phase));
        lp.Step(x, f, 0.75f);
        out.Mono(i, lp.low * gate.Next(i));
        env *= fall;
    }
}

void RenderSubBass(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.3f * n.velocity, 0.05f);
    Gate gate(0.08, n.length, 0.25);
    const size_t count = out.Room(gate.Length());
    const float dt = PhaseStep(n.pitches[0], 0.0);
    const float f = SvfCoefficient(380.0);
    Saw saw;
    Svf lp;
    for (size_t i = 0; i < count; ++i) {
        const float x = 0.25f * saw.Next(dt) + static_cast<float>(SineTurns(saw.phase));
        lp.Step(x, f, 1.0f);
        out.Mono(i, lp.low * gate.Next(i));
    }
}

// Each chord tone is two saws, one per side, detuned apart; the cut-off drifts
// slowly with the song's clock so that held chords breathe.
void RenderPad(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.075f * n.velocity, 0.45f);
    Gate gate(0.45, n.length, 0.55);
    const size_t count = out.Room(gate.Length());
    static constexpr float kRightPhase[4] = {0.21f, 0.58f, 0.95f, 0.32f};
    Saw sl[4], sr[4];
    float dl[4], dr[4];
    for (int k = 0; k < n.pitchCount; ++k) {
        dl[k] = PhaseStep(n.pitches[k], 7.0);
        dr[k] = PhaseStep(n.pitches[k], -7.0);
        sr[k].phase = kRightPhase[k];  // the sides start apart, for width
    }
    Svf ll, lr;
    Ducker duck(mix.kickTimes, n.start);
    float f = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (i % 64 == 0) {
            f = SvfCoefficient(1100.0 +
                               600.0 * SineTurns(0.07 * (n.start + double(i) / kSampleRate)));
        }
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < n.pitchCount; ++k) {
            l += sl[k].Next(dl[k]);
            r += sr[k].Next(dr[k]);
        }
        ll.Step(l, f, 0.9f);
        lr.Step(r, f, 0.9f);
        const float g = gate.Next(i) * duck.Next();
        out.Stereo(i, ll.low * g, lr.low * g);
    }
}

void RenderLead(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.15f * n.velocity, 0.3f);
    Gate gate(0.004, n.length, 0.06);
    const size_t count = out.Room(gate.Length());
    const float fall = DecayFactor(0.25);
    const double top = n.echo ? 1300.0 : 3600.0;
    Saw a, b;
    Svf lpa, lpb;
    float env = 1.0f, f = 0.0f, da = 0.0f, db = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (i % 32 == 0) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double depth = t < 0.18 ? 0.0 : (t < 0.5 ? (t - 0.18) / 0.32 : 1.0) * 0.16;
            const double vibrato = depth * SineTurns(5.5 * t);
            da = PhaseStep(n.pitches[0] + vibrato, 9.0);
            db = PhaseStep(n.pitches[0] + vibrato, -9.0);
            f = SvfCoefficient(900.0 + top * env);
        }
        lpa.Step(a.Next(da), f, 0.6f);
        lpb.Step(b.Next(db), f, 0.6f);
        const float g = gate.Next(i);
        out.Stereo(i, lpa.low * g, lpb.low * g);
        env *= fall;
    }
}

void RenderArp(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.11f * n.velocity, 0.35f);
    const size_t count = out.Room(0.4);
    const float dt = PhaseStep(n.pitches[0], 0.0);
    const float filterFall = DecayFactor(0.055), ampFall = DecayFactor(0.11);
    Saw saw;
    Svf lp;
    float fenv = 1.0f, amp = 1.0f, f = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (i % 16 == 0)
            f = SvfCoefficient(500.0 + 4200.0 * fenv);
        lp.Step(saw.Next(dt), f, 0.5f);
        const float attack = i < 44 ? static_cast<float>(i) / 44.0f : 1.0f;
        out.Mono(i, lp.low * amp * attack);
        fenv *= filterFall;
        amp *= ampFall;
    }
}

// Two-operator FM: a modulator at 3.5 times the pitch whose depth dies away
// faster than the tone, which gives the struck attack. The high bells' upper
// sidebands would reach past Nyquist and fold back as a glassy hiss: a
// low-pass under 7 kHz keeps the strike and drops them.
void RenderBell(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.13f * n.velocity, 0.55f);
    const size_t count = out.Room(2.4);
    const double dt = MidiToHz(n.pitches[0]) / kSampleRate;
    const float indexFall = DecayFactor(0.25), ampFall = DecayFactor(0.7);
    float index = 1.6f, amp = 1.0f;
    double phase = 0.0;
    TptSvf top1, top2;
    top1.Tune(6500.0, 0.707);
    top2.Tune(6500.0, 0.707);
    for (size_t i = 0; i < count; ++i) {
        const double mod = SineTurns(3.5 * phase) * index;
        const float attack = i < 66 ? static_cast<float>(i) / 66.0f : 1.0f;
        top1.Step(static_cast<float>(SineTurns(phase + mod)));
        top2.Step(top1.low);
        out.Mono(i, top2.low * amp * attack);
        phase += dt;
        index *= indexFall;
        amp *= ampFall;
    }
}

void RenderStab(const Note& n, Mix& mix) {
    NoteOutput out(mix, n, 0.12f * n.velocity, 0.4f);
    const size_t count = out.Room(0.45);
    Saw sl[3], sr[3];
    float dl[3], dr[3];
    for (int k = 0; k < 3; ++k) {
        dl[k] = PhaseStep(n.pitches[k], 11.0);
        dr[k] = PhaseStep(n.pitches[k], -11.0);
    }
    const float filterFall = DecayFactor(0.08), ampFall = DecayFactor(0.14);
    Svf ll, lr;
    float fenv = 1.0f, amp = 1.0f, f = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (i % 16 == 0)
            f = SvfCoefficient(700.0 + 5200.0 * fenv);
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < 3; ++k) {
            l += sl[k].Next(dl[k]);
            r += sr[k].Next(dr[k]);
        }
        ll.Step(l, f, 0.55f);
        lr.Step(r, f, 0.55f);
        const float attack = i < 66 ? static_cast<float>(i) / 66.0f : 1.0f;
        out.Stereo(i, ll.low * amp * attack, lr.low * amp * attack);
        fenv *= filterFall;
        amp *= ampFall;
    }
}

}  // namespace

void RenderTonal(const Note& n, Mix& mix) {
    switch (n.voice) {
        case Voice::Bass:
            RenderBass(n, mix);
            break;
        case Voice::SubBass:
            RenderSubBass(n, mix);
            break;
        case Voice::Pad:
            RenderPad(n, mix);
            break;
        case Voice::Lead:
            RenderLead(n, mix);
            break;
        case Voice::Arp:
            RenderArp(n, mix);
            break;
        case Voice::Bell:
            RenderBell(n, mix);
            break;
        case Voice::Stab:
            RenderStab(n, mix);
            break;
        default:
            break;
    }
}

}  // namespace content::music
