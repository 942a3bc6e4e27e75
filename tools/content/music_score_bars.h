// The score's composers of one bar each: drums, and the pitched instruments.
#pragma once

#include <cstdint>

#include "tools/content/music_score.h"

namespace content::music {

// A note of one voice placed at a step of a bar, one step long.
Note NoteAt(Voice voice, int section, int bar, double step, float velocity, float pan);

void AddDrumBar(Score& score, int section, int bar, uint32_t layers);
void AddBuildBar(Score& score, int section, int bar);
void AddHarmonyBar(Score& score, int section, int bar, uint32_t layers);
void AddLeadBar(Score& score, int section, int bar);

}  // namespace content::music
