#include "driver/run_costs.h"

#include <algorithm>
#include <iterator>

#include "driver/timeline.h"

namespace {

// The figures were taken on the machine the program is made on (15 shared
// cores, llvmpipe on two threads).
//
// A drawn frame of each part: the bench's medians times 1.14, its whole run's
// mean frame over the medians' mean, since time adds up by the mean.
constexpr double kDrawnFrameMs[kShowPartCount] = {
    /* letters */ 8.2,  /* title */ 6.4,   /* psycho */ 16.1,    /* metaballs */ 28.5,
    /* lattice */ 27.3, /* tunnel */ 22.5, /* tentacles */ 18.4, /* finale */ 19.5,
};
// A recorded frame, for each 10 s of show time: the mean of two whole-show
// recordings. Finer than the parts, since the read-back and the H.264 encoder
// follow the picture within a part (the letters' first seconds cost half their
// last ones), and a machine factor learnt from a cheap stretch would promise
// too little for the rest.
constexpr uint32_t kRecordedStretchMs = 10000;
constexpr double kRecordedFrameMs[] = {
    8.2,  16.0, 13.2, 11.0, 13.2, 16.7, 18.5, 19.5, 19.3, 20.5, 21.3, 21.3, 20.5, 16.2, 18.8,
    16.5, 16.8, 21.8, 20.7, 17.5, 19.3, 18.3, 20.3, 19.7, 26.2, 24.8, 26.2, 23.0, 19.8,
};
static_assert(std::size(kRecordedFrameMs) * kRecordedStretchMs >= kShowEndMs,
              "the whole show covered");
// On the way to a later start: a frame that is only updated, and the share of
// the bench's cost that a drawn frame takes there, where nothing waits for
// the rasteriser to finish or presents (the way to 280 s drew its last 71 s of
// show in 47 s).
constexpr double kUpdatedFrameMs = 0.004;
constexpr double kUnseenDrawnShare = 0.7;

double SecondsPerShowSecond(double frameMs, double framesPerSecond) {
    return frameMs * framesPerSecond / 1000.0;
}

// Cuts [fromMs, toMs) at the stretches' starts: spans of stretch i cost
// frameMs(i) a frame. Past the end of the show, the last stretch's cost.
template <typename FrameMs>
std::vector<CostSpan> Spans(const std::vector<uint32_t>& starts, FrameMs frameMs, uint32_t fromMs,
                            uint32_t toMs, double framesPerSecond) {
    std::vector<CostSpan> spans;
    for (size_t i = 0; i < starts.size(); ++i) {
        const uint32_t start = std::max(fromMs, starts[i]);
        const uint32_t end = i + 1 < starts.size() ? std::min(toMs, starts[i + 1]) : toMs;
        if (start < end)
            spans.push_back(
                CostSpan{start, end, SecondsPerShowSecond(frameMs(i), framesPerSecond)});
    }
    return spans;
}

}  // namespace

std::vector<CostSpan> DrawnRunCosts(uint32_t fromMs, uint32_t toMs, double framesPerSecond,
                                    bool recorded) {
    std::vector<uint32_t> starts;
    if (recorded) {
        for (size_t i = 0; i < std::size(kRecordedFrameMs); ++i)
            starts.push_back(static_cast<uint32_t>(i) * kRecordedStretchMs);
        return Spans(
            starts, [](size_t i) { return kRecordedFrameMs[i]; }, fromMs, toMs, framesPerSecond);
    }
    // A frame belongs to the newest part running in it.
    for (const TimelineRow& row : kTimeline)
        starts.push_back(row.startMs);
    std::sort(starts.begin(), starts.end());
    return Spans(
        starts, [&](size_t i) { return kDrawnFrameMs[NewestPartAt(starts[i])]; }, fromMs, toMs,
        framesPerSecond);
}

std::vector<CostSpan> CatchUpCosts(uint32_t targetMs, uint32_t renderFromMs) {
    const double framesPerSecond = 1000.0 / kShowStepMs;
    const uint32_t drawnFrom = std::min(renderFromMs, targetMs);
    std::vector<CostSpan> spans;
    if (drawnFrom > 0)
        spans.push_back(
            CostSpan{0, drawnFrom, SecondsPerShowSecond(kUpdatedFrameMs, framesPerSecond)});
    for (CostSpan span : DrawnRunCosts(drawnFrom, targetMs, framesPerSecond, false)) {
        span.secondsPerShowSecond *= kUnseenDrawnShare;
        spans.push_back(span);
    }
    return spans;
}
