// The arrangement tables. Each section follows the mood of the part it plays
// under: a calm intro, a groove that arrives, the main theme, a darker middle, a
// breakdown that builds, the peak, a heavy part and a reprise that fades.
#include "tools/content/music_arrangement.h"

#include <array>

namespace content::music {
namespace {

constexpr uint32_t kGroove = kKick | kSnare | kHats16 | kOpenHats | kPad | kCrash;

struct LayerSpan {
    int section;
    int fromBar;
    int toBar;  // exclusive
    uint32_t layers;
};

// Neighbouring sections differ in what plays, not only in how loud: the title
// is sparse (no snare, long bass, bells), the psycho part brings the full kit,
// the lead and claps at once, the metaballs part drops to a half-time kit with
// rolling bass and stabs, and the finale's
// reprise floats without kick and snare until its closing bars. Inside the two
// long grooves (psycho, tunnel) every eight bars change the bass line, the hats,
// the pads or the top layer, so neither plays one loop for its whole length; psycho ends
// on a two-bar build without the kick and the title on a one-bar one, so the
// next part's kit lands as a drop; the tentacles open on drums, rolling bass
// and sub alone, the pads held back for four bars.
constexpr std::array<LayerSpan, 34> kSpans = {{
    {0, 0, 18, kPad},
    {0, 4, 16, kBell},
    {0, 8, 16, kBassLong},
    {0, 12, 16, kHats8},
    {0, 16, 18, kBuild},
    {1, 0, 8, kKick | kHats8 | kBassLong | kCrash},
    {1, 0, 9, kPad | kBell},
    {1, 4, 8, kArp},
    {1, 8, 9, kBuild},
    {2, 0, 30, kKick | kSnare | kClap | kCrash},
    {2, 0, 32, kLead},
    {2, 0, 8, kPad | kHats16 | kOpenHats | kBassOff},
    {2, 8, 16, kHats8 | kBassRoll | kBell},
    {2, 16, 24, kPad | kHats16 | kOpenHats | kBassOff | kArp},
    {2, 24, 30, kPad | kHats8 | kBassRoll | kBell | kStab | kLeadHigh},
    {2, 30, 32, kPad | kHats8 | kBuild},
    {3, 0, 20, kKick | kSnare | kCrash | kHats16 | kBassRoll | kStab | kPad},
    {3, 4, 20, kBell},
    {4, 0, 20, kPad | kBell | kCrash},
    {4, 0, 16, kLead},
    {4, 4, 16, kHats8},
    {4, 8, 16, kKick | kBassOff},
    {4, 16, 20, kBuild},
    {5, 0, 24, kKick | kSnare | kCrash | kClap | kStab},
    {5, 0, 8, kPad | kHats16 | kOpenHats | kBassOff | kArp},
    {5, 8, 16, kHats8 | kBassRoll | kLead | kBell},
    {5, 16, 24, kPad | kHats16 | kOpenHats | kBassOff | kLead | kArp},
    {6, 0, 18, kKick | kSnare | kHats16 | kOpenHats | kCrash | kBassRoll},
    {6, 0, 4, kBassLong},
    {6, 4, 18, kPad | kLead},
    {7, 0, 16, kHats16 | kPad | kBell | kArp | kLead | kBassLong | kCrash},
    {7, 16, 20, kKick | kHats8 | kBassOff | kPad | kBell},
    {7, 20, 24, kPad | kBell | kBassLong},
    {7, 24, 28, kPad | kBell},
}};

constexpr std::array<SectionPlan, 8> kPlans = {{
    {Progression::Main, 2, 2, 0, 16, {Phrase::A1, Phrase::A2}, false},
    {Progression::Main, 1, 1, 0, 4, {Phrase::A1, Phrase::A2}, false},
    {Progression::Main, 1, 0, 0, 8, {Phrase::A1, Phrase::A2}, false},
    {Progression::Dark, 1, 0, 0, 2, {Phrase::B1, Phrase::B2}, false},
    {Progression::Main, 2, 2, 0, 8, {Phrase::Slow, Phrase::Slow}, false},
    {Progression::Main, 1, 0, 0, 2, {Phrase::A1, Phrase::A2}, true},
    {Progression::Lift, 1, 0, 0, 4, {Phrase::C1, Phrase::C2}, false},
    {Progression::Main, 1, 0, 4, 4, {Phrase::A2, Phrase::A1}, true},
}};

}  // namespace

const SectionPlan& PlanOf(int section) {
    return kPlans[section];
}

uint32_t LayersAt(int section, int bar) {
    uint32_t layers = 0;
    for (const LayerSpan& s : kSpans) {
        if (s.section == section && bar >= s.fromBar && bar < s.toBar)
            layers |= s.layers;
    }
    return layers;
}

}  // namespace content::music
