// Pitched parts of the score: pads on every chord, the bass lines, arpeggios,
// bells, chord stabs and the lead with its echoes.
#include "tools/content/music_arrangement.h"
#include "tools/content/music_harmony.h"
#include "tools/content/music_melody.h"
#include "tools/content/music_score_bars.h"

namespace content::music {
namespace {

Note Pitched(Voice voice, int section, int bar, double step, float velocity, float pan, int pitch) {
    Note n = NoteAt(voice, section, bar, step, velocity, pan);
    n.pitches[0] = pitch;
    n.pitchCount = 1;
    return n;
}

void AddChordNotes(Score& s, int section, int bar, uint32_t layers, Chord chord) {
    const double length = ChordBarsFrom(section, bar) * 16 * StepSeconds(section);
    if (layers & kPad) {
        Note pad = NoteAt(Voice::Pad, section, bar, 0, 0.7f, 0.0f);
        const std::array<int, 4> voicing = PadVoicing(chord);
        for (int i = 0; i < 4; ++i)
            pad.pitches[i] = voicing[i];
        pad.pitchCount = 4;
        pad.length = length;
        s.notes.push_back(pad);
    }
    if (layers & kBassLong) {
        Note sub = Pitched(Voice::SubBass, section, bar, 0, 0.8f, 0.0f, BassNote(chord));
        sub.length = length;
        s.notes.push_back(sub);
    }
}

void AddBass(Score& s, int section, int bar, uint32_t layers, Chord chord) {
    const int root = BassNote(chord);
    if (layers & kBassOff) {
        for (int step = 2; step < 16; step += 4) {
            const int pitch = (step == 14 && bar % 2 == 1) ? root + 12 : root;
            Note n = Pitched(Voice::Bass, section, bar, step, 0.8f, 0.0f, pitch);
            n.length *= 1.6;
            s.notes.push_back(n);
        }
    }
    if (layers & kBassRoll) {
        for (int step = 0; step < 16; ++step) {
            if (step % 4 == 0)
                continue;  // leave the kick alone
            const int pitch = step % 8 == 7 ? root + 12 : root;
            Note n =
                Pitched(Voice::Bass, section, bar, step, step % 4 == 2 ? 0.8f : 0.6f, 0.0f, pitch);
            n.length *= 0.8;
            s.notes.push_back(n);
        }
    }
}

// Chord tones an octave above the pad, and the root above them.
std::array<int, 4> HighTones(Chord chord) {
    const std::array<int, 4> v = PadVoicing(chord);
    return {v[1] + 12, v[2] + 12, v[3] + 12, v[0] + 36};
}

void AddArp(Score& s, int section, int bar, Chord chord) {
    static constexpr int kPattern[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 1, 2};
    const std::array<int, 4> tones = HighTones(chord);
    for (int step = 0; step < 16; ++step) {
        const float v = step % 4 == 2 ? 0.7f : 0.5f;
        const float pan = step % 2 == 0 ? -0.45f : 0.45f;
        s.notes.push_back(Pitched(Voice::Arp, section, bar, step, v, pan, tones[kPattern[step]]));
    }
}

void AddBells(Score& s, int section, int bar, Chord chord) {
    static constexpr int kSteps[2][3] = {{0, 6, 12}, {0, 6, 10}};
    static constexpr int kTone[2][3] = {{3, 2, 1}, {2, 3, 0}};
    const std::array<int, 4> tones = HighTones(chord);
    for (int i = 0; i < 3; ++i) {
        const int step = kSteps[bar % 2][i];
        const float pan = i == 1 ? 0.5f : -0.3f;
        s.notes.push_back(
            Pitched(Voice::Bell, section, bar, step, 0.55f, pan, tones[kTone[bar % 2][i]]));
    }
}

void AddStabs(Score& s, int section, int bar, Chord chord) {
    if (bar % 4 != 3)
        return;
    const std::array<int, 4> tones = HighTones(chord);
    for (int step : {0, 3, 6, 8, 11, 14}) {
        Note n = NoteAt(Voice::Stab, section, bar, step, 0.75f, 0.0f);
        for (int i = 0; i < 3; ++i)
            n.pitches[i] = tones[i];
        n.pitchCount = 3;
        s.notes.push_back(n);
    }
}

}  // namespace

void AddHarmonyBar(Score& score, int section, int bar, uint32_t layers) {
    const Chord chord = ChordAt(section, bar);
    if (ChordStartsAt(section, bar))
        AddChordNotes(score, section, bar, layers, chord);
    AddBass(score, section, bar, layers, chord);
    if (layers & kArp)
        AddArp(score, section, bar, chord);
    if (layers & kBell)
        AddBells(score, section, bar, chord);
    if (layers & kStab)
        AddStabs(score, section, bar, chord);
}

// The lead plays its section's phrases in turn; every note is repeated a dotted
// eighth and two dotted eighths later, quieter and from alternate sides.
void AddLeadBar(Score& score, int section, int bar) {
    const SectionPlan& plan = PlanOf(section);
    const int bars = PhraseBars(plan.phrases[0]);
    const Phrase phrase = plan.phrases[(bar / bars) % 2];
    const double stepSec = StepSeconds(section);
    for (const MelodyNote& m : PhraseNotes(phrase)) {
        if (m.bar != bar % bars)
            continue;
        Note n = Pitched(Voice::Lead, section, bar, m.step, 0.8f, 0.0f, m.pitch);
        n.length = m.steps * stepSec * 0.92;
        score.notes.push_back(n);
        if (plan.leadOctave || (LayersAt(section, bar) & kLeadHigh)) {
            Note high = n;
            high.pitches[0] += 12;
            high.velocity = 0.4f;
            score.notes.push_back(high);
        }
        for (int e = 1; e <= 2; ++e) {
            Note echo = n;
            echo.start += 3 * e * stepSec;
            echo.velocity = e == 1 ? 0.3f : 0.13f;
            echo.pan = e == 1 ? -0.7f : 0.7f;
            echo.echo = true;
            score.notes.push_back(echo);
        }
    }
}

}  // namespace content::music
