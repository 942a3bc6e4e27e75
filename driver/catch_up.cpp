#include "driver/catch_up.h"

#include <algorithm>

#include "driver/timeline.h"

namespace {

constexpr uint32_t kLeadInMs = 1000;

// Parts whose every frame clears the picture and the depths it draws against,
// reads no picture of an earlier frame and sets every state it draws with: a
// frame of theirs is the same whatever was drawn before it. (Psycho clears
// everything too, but a frame of it drawn after frames not drawn differs:
// some state it draws with is left by its frames before.)
bool DrawsAfresh(ShowPartId part) {
    return part == kLetters || part == kMetaballs;
}

bool OnlyFreshPartsAt(uint32_t ms) {
    for (const TimelineRow& row : kTimeline)
        if (RowHolds(row, ms) && !DrawsAfresh(row.part))
            return false;
    return true;
}

}  // namespace

uint32_t CatchUpRenderFromMs(uint32_t targetMs) {
    if (OnlyFreshPartsAt(targetMs))
        return targetMs;
    uint32_t from = targetMs;
    for (const TimelineRow& row : kTimeline)
        if (RowHolds(row, targetMs))
            from = std::min(from, row.startMs);
    // Back through the rows that share frames with one already in the chain.
    for (bool grew = true; grew;) {
        grew = false;
        for (const TimelineRow& row : kTimeline)
            if (RowHolds(row, from) && row.startMs < from) {
                from = row.startMs;
                grew = true;
            }
    }
    return from > kLeadInMs ? from - kLeadInMs : 0;
}

uint32_t CatchUpStepMs(uint32_t elapsedMs, uint32_t targetMs) {
    return elapsedMs >= targetMs ? 0 : std::min(kShowStepMs, targetMs - elapsedMs);
}
