// Composes the piece bar by bar from the arrangement tables.
#include "tools/content/music_score.h"

#include <algorithm>

#include "tools/content/music_arrangement.h"
#include "tools/content/music_score_bars.h"

namespace content::music {

Note NoteAt(Voice voice, int section, int bar, double step, float velocity, float pan) {
    Note n{};
    n.voice = voice;
    n.start = StepTime(section, bar, step);
    n.length = StepSeconds(section);
    n.velocity = velocity;
    n.pan = pan;
    n.pitchCount = 0;
    n.section = section;
    n.bar = bar;
    n.step = static_cast<int>(step);
    n.echo = false;
    return n;
}

namespace {

// Each part's section in a key of its own (semitones from A minor), so that the
// harmony turns at every boundary: the title in G, psycho in A, metaballs in D, the
// lattice in F, the tunnel back home for the peak, the tentacles in C, the
// finale's reprise in E.
constexpr int kSectionKey[8] = {0, -2, 0, 5, -4, 0, 3, 7};
// And at a level of its own: a calm intro; the title, where the groove arrives, no quieter
// than the build before it, yet under the psycho part's full band.
constexpr float kSectionLevel[8] = {0.7f, 0.6f, 1.0f, 0.9f, 1.0f, 1.0f, 1.0f, 0.85f};

void SetSectionColour(Note& n) {
    n.velocity *= kSectionLevel[n.section];
    if (n.voice < Voice::Bass)
        return;  // drums keep their pitches (toms are tuned to the kit)
    for (int i = 0; i < n.pitchCount; ++i)
        n.pitches[i] += kSectionKey[n.section];
}

}  // namespace

Score ComposeScore() {
    Score score;
    for (int section = 0; section < static_cast<int>(kSections.size()); ++section) {
        for (int bar = 0; bar < kSections[section].bars; ++bar) {
            const uint32_t layers = LayersAt(section, bar);
            AddDrumBar(score, section, bar, layers);
            if (layers & kBuild)
                AddBuildBar(score, section, bar);
            AddHarmonyBar(score, section, bar, layers);
            if (layers & kLead)
                AddLeadBar(score, section, bar);
        }
    }
    for (Note& n : score.notes)
        SetSectionColour(n);
    // Rendering order must not depend on how the bars were visited.
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    return score;
}

}  // namespace content::music
