#include "driver/run_costs.h"

#include <algorithm>

#include "driver/timeline.h"

namespace {

// Milliseconds of one frame of each part, on the machine the program is made
// on (15 shared cores, llvmpipe on two threads). Drawn: the bench's medians
// times 1.14, its whole run's mean frame over the medians' mean, since time
// adds up by the mean. Recorded: a whole-show recording's wall time per part,
// the read-back and the H.264 encoder's share with it (which follow the
// picture: the finale's churn costs the encoder most).
constexpr double kDrawnFrameMs[kShowPartCount] = {
    /* letters */ 8.2,  /* title */ 6.4,   /* psycho */ 16.1,    /* metaballs */ 28.5,
    /* lattice */ 27.3, /* tunnel */ 22.5, /* tentacles */ 18.4, /* finale */ 19.5,
};
constexpr double kRecordedFrameMs[kShowPartCount] = {
    /* letters */ 15.4, /* title */ 11.3,  /* psycho */ 17.7,    /* metaballs */ 21.1,
    /* lattice */ 21.8, /* tunnel */ 20.4, /* tentacles */ 19.4, /* finale */ 27.7,
};
// A frame that is only updated, on the way to a later start.
constexpr double kUpdatedFrameMs = 0.004;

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
        const ShowPartId part = NewestPartAt(starts[i]);
        const double frameMs = recorded ? kRecordedFrameMs[part] : kDrawnFrameMs[part];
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
