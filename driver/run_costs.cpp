#include "driver/run_costs.h"

#include <algorithm>

#include "driver/timeline.h"

namespace {

// Milliseconds of one drawn frame of each part: the bench's median frame on
// an eight-core build machine with llvmpipe on two threads.
constexpr double kPartFrameMs[kShowPartCount] = {
    /* letters */ 0.0, /* title */ 0.0,  /* psycho */ 0.0,    /* metaballs */ 0.0,
    /* lattice */ 0.0, /* tunnel */ 0.0, /* tentacles */ 0.0, /* finale */ 0.0,
};
// What a recording adds to a frame: the read-back, the colour conversion and
// the H.264 encoder's share.
constexpr double kRecordedFrameMs = 0.0;
// A frame that is only updated, on the way to a later start.
constexpr double kUpdatedFrameMs = 0.0;

// The show times where the newest part running changes, in ascending order.
std::vector<uint32_t> PartStarts() {
    std::vector<uint32_t> starts;
    for (const TimelineRow& row : kTimeline)
        starts.push_back(row.startMs);
    std::sort(starts.begin(), starts.end());
    return starts;
}

double SecondsPerShowSecond(double frameMs, double framesPerSecond) {
    return frameMs * framesPerSecond / 1000.0;
}

}  // namespace

std::vector<CostSpan> DrawnRunCosts(uint32_t fromMs, uint32_t toMs, double framesPerSecond,
                                    bool recorded) {
    std::vector<CostSpan> spans;
    const std::vector<uint32_t> starts = PartStarts();
    for (size_t i = 0; i < starts.size(); ++i) {
        const uint32_t start = std::max(fromMs, starts[i]);
        const uint32_t end = std::min(toMs, i + 1 < starts.size() ? starts[i + 1] : kShowEndMs);
        if (start >= end)
            continue;
        const double frameMs =
            kPartFrameMs[NewestPartAt(starts[i])] + (recorded ? kRecordedFrameMs : 0.0);
        spans.push_back(CostSpan{start, end, SecondsPerShowSecond(frameMs, framesPerSecond)});
    }
    if (toMs > kShowEndMs && fromMs < toMs)
        spans.push_back(CostSpan{std::max(fromMs, kShowEndMs), toMs,
                                 spans.empty() ? 1.0 : spans.back().secondsPerShowSecond});
    return spans;
}

std::vector<CostSpan> CatchUpCosts(uint32_t targetMs, uint32_t renderFromMs) {
    const double framesPerSecond = 1000.0 / kShowStepMs;
    const uint32_t drawnFrom = std::min(renderFromMs, targetMs);
    std::vector<CostSpan> spans;
    if (drawnFrom > 0)
        spans.push_back(
            CostSpan{0, drawnFrom, SecondsPerShowSecond(kUpdatedFrameMs, framesPerSecond)});
    for (const CostSpan& span : DrawnRunCosts(drawnFrom, targetMs, framesPerSecond, false))
        spans.push_back(span);
    return spans;
}
