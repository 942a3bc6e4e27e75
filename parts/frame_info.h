// The one record every show part's UpdatePart receives.
#pragma once

#include <cstdint>

// Number of sync event ids; events with other ids never reach SyncFlags.
inline constexpr int kSyncFlagCount = 12;

struct FrameInfo {
    // Indexed by sync event id. The sync list writes 1 when an event fires; show
    // parts read the entries that concern them and set them back to 0. Never
    // cleared otherwise, so a flag set while one part runs is seen by the next.
    int32_t SyncFlags[kSyncFlagCount];
    // Seconds since the start of the window of the part being updated; rewritten
    // before each UpdatePart call.
    float PartTime;
};

// Whether the sync event fired since a part last took it; clears it, so each
// event moves a part once.
inline bool TakeSync(FrameInfo* frame, int id) {
    if (frame->SyncFlags[id] == 0)
        return false;
    frame->SyncFlags[id] = 0;
    return true;
}
