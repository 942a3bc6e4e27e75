// The lead melodies, written as eighth-note tokens.
#pragma once

#include <vector>

#include "tools/content/music_arrangement.h"

namespace content::music {

struct MelodyNote {
    int bar;    // bar within the phrase
    int step;   // sixteenth step within the bar
    int steps;  // length in sixteenths
    int pitch;  // MIDI note
};

// The notes of a phrase, in order. Phrases are four bars long, Slow eight.
const std::vector<MelodyNote>& PhraseNotes(Phrase phrase);
int PhraseBars(Phrase phrase);

// Parses a phrase: eight tokens a bar, each a note ("C5", "G#4"), "-" to hold
// the previous note one more eighth, or "." for an eighth of rest; "|" between
// bars is ignored. Returns the notes; an unknown token counts as a rest.
std::vector<MelodyNote> ParsePhrase(const char* text);

}  // namespace content::music
