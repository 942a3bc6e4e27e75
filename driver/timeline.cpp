#include "driver/timeline.h"

float PartTimeOf(uint32_t partClockMs, uint32_t startMs) {
    constexpr float kSecondsPerMs = 0.001f;
    double seconds = (static_cast<double>(partClockMs) - static_cast<double>(startMs)) *
                     static_cast<double>(kSecondsPerMs);
    return static_cast<float>(seconds);
}

ShowPartId NewestPartAt(uint32_t ms) {
    ShowPartId part = kTimeline[0].part;
    for (const TimelineRow& row : kTimeline)
        if (RowHolds(row, ms))
            part = row.part;
    return part;
}

void RunTimeline(IDirect3DDevice7* device, uint32_t elapsedMs, uint32_t partClockMs,
                 FrameInfo* frame, bool render) {
    for (const TimelineRow& row : kTimeline) {
        if (!RowHolds(row, elapsedMs))
            continue;
        frame->PartTime = PartTimeOf(partClockMs, row.startMs);
        const ShowPartOps& part = gShowParts[row.part];
        part.update(device, frame);
        if (render)
            part.render(device);
    }
}
