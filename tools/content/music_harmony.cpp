// Chord progressions of the sections and their voicings.
#include "tools/content/music_harmony.h"

#include <algorithm>

#include "tools/content/music_arrangement.h"
#include "tools/content/music_score.h"

namespace content::music {
namespace {

constexpr Chord kAm{9, true};
constexpr Chord kDominant{4, false};  // E major: its G# pulls back to A

// i VI III VII; iv i VI V; VI VII v i.
constexpr Chord kMain[4] = {{9, true}, {5, false}, {0, false}, {7, false}};
constexpr Chord kDark[4] = {{2, true}, {9, true}, {5, false}, {4, false}};
constexpr Chord kLift[4] = {{5, false}, {7, false}, {4, true}, {9, true}};

const Chord* ProgressionChords(Progression p) {
    switch (p) {
        case Progression::Dark:
            return kDark;
        case Progression::Lift:
            return kLift;
        case Progression::Main:
            break;
    }
    return kMain;
}

// Which span of the section's harmony a bar lies in: 0 the progression,
// 1 the turnaround, 2 the tonic tail.
int HarmonyZone(int section, int bar) {
    const SectionPlan& plan = PlanOf(section);
    const int bars = kSections[section].bars;
    if (bar >= bars - plan.tonicTailBars)
        return 2;
    if (bar >= bars - plan.turnaroundBars - plan.tonicTailBars)
        return 1;
    return 0;
}

}  // namespace

Chord ChordAt(int section, int bar) {
    const SectionPlan& plan = PlanOf(section);
    switch (HarmonyZone(section, bar)) {
        case 2:
            return kAm;
        case 1:
            return kDominant;
        default:
            break;
    }
    return ProgressionChords(plan.progression)[(bar / plan.barsPerChord) % 4];
}

bool ChordStartsAt(int section, int bar) {
    if (bar == 0)
        return true;
    if (HarmonyZone(section, bar) != HarmonyZone(section, bar - 1))
        return true;
    return HarmonyZone(section, bar) == 0 && bar % PlanOf(section).barsPerChord == 0;
}

int ChordBarsFrom(int section, int bar) {
    int n = 1;
    while (bar + n < kSections[section].bars && !ChordStartsAt(section, bar + n))
        ++n;
    return n;
}

std::array<int, 4> PadVoicing(Chord chord) {
    const int third = chord.root + (chord.minor ? 3 : 4);
    const int pcs[3] = {chord.root, third % 12, (chord.root + 7) % 12};
    std::array<int, 4> notes{};
    for (int i = 0; i < 3; ++i)
        notes[i + 1] = 55 + (pcs[i] - 7 + 12) % 12;
    std::sort(notes.begin() + 1, notes.end());
    notes[0] = 43 + (chord.root - 7 + 12) % 12;
    return notes;
}

int BassNote(Chord chord) {
    return chord.root >= 8 ? 24 + chord.root : 36 + chord.root;
}

}  // namespace content::music
