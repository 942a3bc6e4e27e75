// The sync events: moments of the score's own accents (crashes, snares, claps,
// stabs, kicks, open hats) chosen for the parts that react to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/content/music_score.h"

namespace content::music {

struct SyncEvent {
    uint32_t ms;  // on the show clock
    uint32_t id;
};

// The events in time order, each inside the window of a part that reads its id.
std::vector<SyncEvent> ChooseSyncEvents(const Score& score);

// The file's text: one "time id" line per event, then one closing line that
// carries no event, because the show's reader never adds the pair it reads last.
std::string FormatSyncFile(const std::vector<SyncEvent>& events);

}  // namespace content::music
