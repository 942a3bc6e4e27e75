// The tentacles' pictures, checked for what their look depends on. The tubes
// are drawn unlit with their painted light turning with the bundle, then laid
// under three quarters of their own fading trails, over the additive storm.
// A dark side of the skin turns a tentacle seen from that side into a muddy
// shadow and its trail into a brown smear; a storm as bright as the bundle
// hides it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/content/look_picture_reading.h"

namespace {

using look::Picture;

// Mean luma of each column (tu, around the tube) or each row (tv, along it,
// the skin's root-to-tip range only: tv stops at 0.9).
std::vector<double> ColumnLumas(const Picture& p) {
    std::vector<double> out;
    for (int x = 0; x < p.width; ++x) {
        double sum = 0;
        for (int y = 0; y < p.height; ++y)
            sum += p.Luma(x, y);
        out.push_back(sum / p.height);
    }
    return out;
}

std::vector<double> RowLumas(const Picture& p) {
    std::vector<double> out;
    for (int y = 0; p.V(y) < 0.9; ++y) {
        double sum = 0;
        for (int x = 0; x < p.width; ++x)
            sum += p.Luma(x, y);
        out.push_back(sum / p.width);
    }
    return out;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Every side of the tube is lit: the darkest column around it keeps well over
// a third of the brightest one's light.
TEST(LookTentacles, SkinHasNoDarkSide) {
    const Picture skin = look::Load("textures/tent.jpg");
    ASSERT_EQ(skin.channels, 3);
    const std::vector<double> columns = ColumnLumas(skin);
    const double darkest = *std::min_element(columns.begin(), columns.end());
    const double brightest = *std::max_element(columns.begin(), columns.end());
    EXPECT_GE(darkest, 0.35 * brightest) << "a side of the tube is in shadow";
}

// The light and dark run along the tentacle instead: bright segments and deep
// grooves between them, which read from any side.
TEST(LookTentacles, LightAndDarkAlongTheLength) {
    const Picture skin = look::Load("textures/tent.jpg");
    ASSERT_EQ(skin.channels, 3);
    const std::vector<double> rows = RowLumas(skin);
    EXPECT_GE(Percentile(rows, 0.9), 140.0) << "no bright segments";
    EXPECT_LE(Percentile(rows, 0.1), 0.2 * Percentile(rows, 0.9)) << "no dark grooves";
}

// Each tentacle turns a different side to the viewer, so the two sides of the
// skin differ in colour (not only in light): the bundle reads as many forms.
TEST(LookTentacles, BackAndUndersideDifferInColour) {
    const Picture skin = look::Load("textures/tent.jpg");
    ASSERT_EQ(skin.channels, 3);
    const look::Mean back =
        look::MeanWhere(skin, [](double u, double) { return u > 0.125 && u < 0.375; });
    const look::Mean under =
        look::MeanWhere(skin, [](double u, double) { return u > 0.625 && u < 0.875; });
    ASSERT_GT(back.r + back.g + back.b, 0);
    ASSERT_GT(under.r + under.g + under.b, 0);
    EXPECT_GE(back.luma, 60.0) << "the back is dark";
    EXPECT_GE(under.luma, 60.0) << "the underside is dark";
    const double sb = back.r + back.g + back.b, su = under.r + under.g + under.b;
    const double chroma = std::fabs(back.r / sb - under.r / su) +
                          std::fabs(back.g / sb - under.g / su) +
                          std::fabs(back.b / sb - under.b / su);
    EXPECT_GE(chroma, 0.15) << "both sides have one colour";
}

// The storm moves behind the bundle and never outshines it: its brightest
// streaks stay under the light of the skin's lit quarter.
TEST(LookTentacles, StormCalmerThanTheBundle) {
    const Picture skin = look::Load("textures/tent.jpg");
    const Picture storm = look::Load("textures/toonel.jpg");
    ASSERT_EQ(skin.channels, 3);
    ASSERT_EQ(storm.channels, 3);
    EXPECT_LE(look::LumaPercentile(storm, 0.99, look::Everywhere),
              look::LumaPercentile(skin, 0.75, look::Everywhere));
}

// Each storm quad carries a dim veil between its streaks (no black holes in
// the backdrop where quads lie) that fades out at the quad's rim, so the 300
// overlapping quads never draw their rectangles.
TEST(LookTentacles, StormVeiledWithoutQuadEdges) {
    const Picture storm = look::Load("textures/toonel.jpg");
    ASSERT_EQ(storm.channels, 3);
    const auto inner = [](double u, double v) { return u > 0.1 && u < 0.9 && v > 0.1 && v < 0.9; };
    const auto rim = [](double u, double v) {
        return std::min(std::min(u, 1 - u), std::min(v, 1 - v)) < 0.012;
    };
    EXPECT_GE(look::LumaPercentile(storm, 0.1, inner), 4.0) << "black between the streaks";
    EXPECT_LE(look::MeanWhere(storm, rim).luma, 0.1 * look::MeanWhere(storm, inner).luma)
        << "the quads' edges show";
}

}  // namespace
