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
    // Rendering order must not depend on how the bars were visited.
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    return score;
}

}  // namespace content::music
