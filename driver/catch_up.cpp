#include "driver/catch_up.h"

#include <algorithm>

#include "driver/timeline.h"

namespace {

constexpr uint32_t kLeadInMs = 1000;

}  // namespace

uint32_t CatchUpRenderFromMs(uint32_t targetMs) {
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
