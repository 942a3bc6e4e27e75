// Harmony: the chord under each bar and how the instruments voice it. The piece
// is in A minor; pitches are MIDI note numbers.
#pragma once

#include <array>

namespace content::music {

struct Chord {
    int root;  // pitch class, 0 = C
    bool minor;
};

Chord ChordAt(int section, int bar);
// True when a new chord starts at this bar.
bool ChordStartsAt(int section, int bar);
// Bars until the chord of this bar changes (at least 1).
int ChordBarsFrom(int section, int bar);

// Four pad notes: the root an octave low, then the three chord tones kept
// between G3 and F#4 so that the chords move by small steps.
std::array<int, 4> PadVoicing(Chord chord);
// The bass note of the chord, between G#1 and G2.
int BassNote(Chord chord);

}  // namespace content::music
