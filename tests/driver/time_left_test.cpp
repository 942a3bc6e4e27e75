// The time left of a long run: each case runs a made-up run frame by frame,
// with what each stretch really costs and what the estimate was told to
// expect, and checks the estimate against the true time left along the way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/time_left.h"

namespace {

constexpr uint32_t kStepMs = 20;

struct Case {
    std::string name;
    std::vector<CostSpan> priors;
    // What a frame at show time ms really costs, in wall seconds.
    std::function<double(uint32_t ms)> frameSeconds;
    // The estimate is checked from this fraction of the run on (0: from its
    // first frame) ...
    double checkedFrom;
    // ... and must lie within this fraction of the true time left.
    double tolerance;
};

// Wall seconds per show second s for frames kStepMs apart.
double PerFrame(double s) {
    return s * kStepMs / 1000.0;
}

std::vector<Case> Cases() {
    return {
        {"ConstantCostAsExpected",
         {{0, 100000, 0.5}},
         [](uint32_t) { return PerFrame(0.5); },
         0.0,
         0.02},
        // A machine three times slower than the figures: the factor is
        // learnt within the first few seconds of wall time.
        {"ConstantCostOnASlowerMachine",
         {{0, 100000, 0.5}},
         [](uint32_t) { return PerFrame(1.5); },
         0.1,
         0.1},
        // A running average over the cheap half promises half the time.
        {"CheapFirstHalfThenExpensive",
         {{0, 50000, 0.2}, {50000, 100000, 1.0}},
         [](uint32_t ms) { return PerFrame(ms < 50000 ? 0.2 : 1.0); },
         0.0,
         0.02},
        // The same on a machine twice as fast: the cheap half teaches the
        // factor, which the expensive half's estimate uses.
        {"CheapFirstHalfOnAFasterMachine",
         {{0, 100000, 0.4}, {100000, 200000, 1.2}},
         [](uint32_t ms) { return PerFrame(ms < 100000 ? 0.2 : 0.6); },
         0.55,
         0.1},
        // The way to a later start: updates only, nearly free, then drawn
        // frames. The updates' few milliseconds say nothing of the machine.
        {"CatchUpUpdatesThenDrawnFrames",
         {{0, 200000, 0.001}, {200000, 280000, 0.6}},
         [](uint32_t ms) { return PerFrame(ms < 200000 ? 0.001 : 0.6); },
         0.0,
         0.05},
        // Figures that miss a part's cost: the part's own measurement takes
        // over once the run is in it.
        {"APartDearerThanItsFigure",
         {{0, 50000, 0.5}, {50000, 100000, 0.5}},
         [](uint32_t ms) { return PerFrame(ms < 50000 ? 0.5 : 1.5); },
         0.7,
         0.1},
    };
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TimeLeftCases : public testing::TestWithParam<Case> {};

TEST_P(TimeLeftCases, StaysCloseToTheTrueTimeLeft) {
    const Case& c = GetParam();
    const uint32_t fromMs = c.priors.front().startMs;
    const uint32_t toMs = c.priors.back().endMs;
    // The true wall time at the end of every frame.
    std::vector<double> wallAfter;
    double wall = 0.0;
    for (uint32_t ms = fromMs; ms < toMs; ms += kStepMs)
        wallAfter.push_back(wall += c.frameSeconds(ms));
    TimeLeft left;
    left.Start(c.priors);
    size_t checked = 0;
    for (size_t k = 0; k < wallAfter.size(); ++k) {
        // After frame k the run has reached the next frame's show time.
        const uint32_t reachedMs = fromMs + static_cast<uint32_t>(k + 1) * kStepMs;
        left.Observe(reachedMs, wallAfter[k]);
        const double trueLeft = wall - wallAfter[k];
        if (double(k) < c.checkedFrom * wallAfter.size() || trueLeft < 1.0)
            continue;
        ++checked;
        ASSERT_NEAR(left.SecondsLeft(), trueLeft, c.tolerance * trueLeft)
            << "at show time " << reachedMs << " ms";
    }
    EXPECT_GT(checked, wallAfter.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Runs, TimeLeftCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Before anything is measured the figures alone give the estimate.
TEST(TimeLeft, BeforeTheFirstFrameTheFiguresAlone) {
    TimeLeft left;
    left.Start({{0, 10000, 0.5}, {10000, 30000, 2.0}});
    EXPECT_DOUBLE_EQ(left.SecondsLeft(), 5.0 + 40.0);
    // A report that goes back, or no further, is no measurement.
    left.Observe(0, 3.0);
    EXPECT_DOUBLE_EQ(left.SecondsLeft(), 45.0);
}

}  // namespace
