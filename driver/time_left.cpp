#include "driver/time_left.h"

#include <algorithm>

namespace {

// How much measurement weighs as much as the priors: the machine's factor after
// this much wall time is half the priors' and half the measurement, and a
// span's own cost after this much show time in it.
constexpr double kFactorWeightSeconds = 10.0;
constexpr double kSpanWeightShowSeconds = 2.0;

double Overlap(uint32_t fromMs, uint32_t toMs, const CostSpan& span) {
    const uint32_t from = std::max(fromMs, span.startMs);
    const uint32_t to = std::min(toMs, span.endMs);
    return to > from ? (to - from) / 1000.0 : 0.0;
}

}  // namespace

void TimeLeft::Start(std::vector<CostSpan> spans) {
    spans_.clear();
    for (const CostSpan& span : spans)
        spans_.push_back(Span{span});
    reachedMs_ = spans.empty() ? 0 : spans.front().startMs;
    wallSeconds_ = 0.0;
}

void TimeLeft::Observe(uint32_t reachedMs, double wallSeconds) {
    if (reachedMs <= reachedMs_ || wallSeconds < wallSeconds_)
        return;
    // The wall time since the last report is shared by the spans the show
    // time crossed, in proportion to their priors.
    double predicted = 0.0;
    for (const Span& span : spans_)
        predicted += Overlap(reachedMs_, reachedMs, span.prior) * span.prior.secondsPerShowSecond;
    const double wall = wallSeconds - wallSeconds_;
    const double crossed = (reachedMs - reachedMs_) / 1000.0;
    for (Span& span : spans_) {
        const double show = Overlap(reachedMs_, reachedMs, span.prior);
        if (show <= 0.0)
            continue;
        span.showSeconds += show;
        span.wallSeconds += predicted > 0.0
                                ? wall * show * span.prior.secondsPerShowSecond / predicted
                                : wall * show / crossed;
    }
    reachedMs_ = reachedMs;
    wallSeconds_ = wallSeconds;
}

double TimeLeft::MachineFactor() const {
    double predicted = 0.0;
    for (const Span& span : spans_)
        predicted += span.showSeconds * span.prior.secondsPerShowSecond;
    return (wallSeconds_ + kFactorWeightSeconds) / (predicted + kFactorWeightSeconds);
}

double TimeLeft::Rate(const Span& span, double factor) const {
    const double prior = span.prior.secondsPerShowSecond * factor;
    return (span.wallSeconds + prior * kSpanWeightShowSeconds) /
           (span.showSeconds + kSpanWeightShowSeconds);
}

double TimeLeft::SecondsLeft() const {
    const double factor = MachineFactor();
    double left = 0.0;
    for (const Span& span : spans_) {
        const double show = Overlap(reachedMs_, span.prior.endMs, span.prior);
        if (show > 0.0)
            left += show * Rate(span, factor);
    }
    return left;
}
