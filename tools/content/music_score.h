// The score of the show's music: a tempo map of eight sections that start where
// the show's parts start, and the list of every note and drum hit placed on it.
// Times are seconds from the start of the music; a bar has 16 steps
// (sixteenth notes); pitches are MIDI note numbers (A4 = 69).
#pragma once

#include <array>
#include <vector>

namespace content::music {

inline constexpr double kMusicSeconds = 290.0;
inline constexpr int kStepsPerBar = 16;

// Each section holds a whole number of bars, so its tempo is chosen to fill the
// part exactly and every section begins on a downbeat (about 137 to 144 BPM).
struct Section {
    double start;  // seconds
    double end;    // seconds
    int bars;
};
inline constexpr std::array<Section, 8> kSections = {{
    {0.0, 31.0, 18},     // letters: calm intro
    {31.0, 46.0, 9},     // title: the groove arrives
    {46.0, 100.0, 32},   // psycho: full groove and the main melody
    {100.0, 134.0, 20},  // metaballs: darker progression, crashes every two bars
    {134.0, 168.0, 20},  // box lattice: breakdown and build
    {168.0, 210.0, 24},  // tunnel: peak, stabs and claps
    {210.0, 241.0, 18},  // tentacles: heavy, new progression
    {241.0, 290.0, 28},  // finale: reprise, then the fade
}};

// Seconds at a step (may be fractional) of a bar of a section.
double StepTime(int section, int bar, double step);
// Seconds per step in a section.
double StepSeconds(int section);

enum class Voice {
    Kick,
    Snare,
    Clap,
    ClosedHat,
    OpenHat,
    Crash,
    Tom,
    Riser,
    Bass,
    SubBass,
    Pad,
    Lead,
    Arp,
    Bell,
    Stab,
};

struct Note {
    Voice voice;
    double start;    // seconds
    double length;   // seconds the note is held (drums: ignored or sweep length)
    float velocity;  // 0 to 1
    float pan;       // -1 left to 1 right
    int pitches[4];  // chords use several; drums use pitches[0] for toms
    int pitchCount;
    int section;  // where the score placed it, for choosing sync accents
    int bar;
    int step;
    bool echo;  // a delayed repeat of a lead note (darker)
};

struct Score {
    std::vector<Note> notes;
};

// Composes the whole piece; the same notes every time.
Score ComposeScore();

}  // namespace content::music
