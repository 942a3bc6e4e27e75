// The arrangement: which instrument layers play in each bar of each section,
// and each section's harmony and melody plan.
#pragma once

#include <cstdint>

namespace content::music {

enum Layer : uint32_t {
    kKick = 1u << 0,
    kSnare = 1u << 1,
    kClap = 1u << 2,
    kHats8 = 1u << 3,
    kHats16 = 1u << 4,
    kOpenHats = 1u << 5,
    kBassOff = 1u << 6,
    kBassRoll = 1u << 7,
    kBassLong = 1u << 8,
    kPad = 1u << 9,
    kLead = 1u << 10,
    kArp = 1u << 11,
    kBell = 1u << 12,
    kStab = 1u << 13,
    kBuild = 1u << 14,     // a snare roll that speeds up, under a noise riser
    kCrash = 1u << 15,     // a crash every crashEvery bars
    kLeadHigh = 1u << 16,  // the lead doubled an octave up in these bars
};

enum class Progression { Main, Dark, Lift };

enum class Phrase { A1, A2, B1, B2, C1, C2, Slow };

struct SectionPlan {
    Progression progression;
    int barsPerChord;
    int turnaroundBars;  // last bars on the dominant, leading back to the tonic
    int tonicTailBars;   // last bars held on the tonic (the ending)
    int crashEvery;      // bars between crashes while kCrash plays
    Phrase phrases[2];   // lead phrases, alternating
    bool leadOctave;     // the lead doubled an octave up, for the peaks
};

const SectionPlan& PlanOf(int section);

// The layers that play in a bar of a section.
uint32_t LayersAt(int section, int bar);

}  // namespace content::music
