// The finale's pictures, checked for what its look depends on. Five cubes
// share one picture, added at a quarter alpha, nested at one centre; the
// rippling surface is mixed in twice around them and shows at about three
// quarters of its value whatever its alpha; 160 flares make the comet trails.
// The camera never moves, so the surface's design carries the change from
// second to second and each element needs its own value or hue to be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/content/look_picture_reading.h"

namespace {

using look::Picture;

double Box(double u, double v) {
    return std::max(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
}

// Filled faces add the five cubes into one blob; a bright frame round a dark
// middle makes each cube its own glowing box.
TEST(LookFinale, CubeFacesAreFramesRoundADarkMiddle) {
    const Picture board = look::Load("textures/board.jpg");
    ASSERT_EQ(board.channels, 3);
    const double frame =
        look::MeanWhere(board, [](double u, double v) { return Box(u, v) > 0.9; }).luma;
    const double middle =
        look::MeanWhere(board, [](double u, double v) { return Box(u, v) < 0.5; }).luma;
    EXPECT_GE(frame, 150.0) << "the frame is dim";
    EXPECT_LE(middle, 0.1 * frame) << "the faces are filled";
}

// The surface's bends show only on a pattern of large areas that differ: the
// means of 32 x 32 texel blocks spread widely (fine rings average out).
TEST(LookFinale, SurfaceCarriesLargeContrastingAreas) {
    const Picture surface = look::Load("textures/boxback.jpg");
    ASSERT_EQ(surface.channels, 3);
    ASSERT_EQ(surface.width % 32, 0);
    ASSERT_EQ(surface.height % 32, 0);
    std::vector<double> means;
    for (int by = 0; by < surface.height; by += 32)
        for (int bx = 0; bx < surface.width; bx += 32) {
            double sum = 0;
            for (int y = by; y < by + 32; ++y)
                for (int x = bx; x < bx + 32; ++x)
                    sum += surface.Luma(x, y);
            means.push_back(sum / (32 * 32));
        }
    double mean = 0, squares = 0;
    for (double m : means)
        mean += m, squares += m * m;
    mean /= static_cast<double>(means.size());
    const double spread = std::sqrt(squares / static_cast<double>(means.size()) - mean * mean);
    EXPECT_GE(spread, 6.0);
}

// The comet's flares carry a hue neither the cubes' frames nor the surface
// have, so the trails read as an element of their own.
TEST(LookFinale, CometHasAHueOfItsOwn) {
    const Picture flare = look::Load("textures/light3.jpg");
    const Picture board = look::Load("textures/board.jpg");
    const Picture surface = look::Load("textures/boxback.jpg");
    ASSERT_EQ(flare.channels, 3);
    ASSERT_EQ(board.channels, 3);
    ASSERT_EQ(surface.channels, 3);
    const look::Mean halo = look::MeanWhere(flare, [](double u, double v) {
        const double r = 2 * std::hypot(u - 0.5, v - 0.5);
        return r > 0.15 && r < 0.35;
    });
    const look::Mean frame =
        look::MeanWhere(board, [](double u, double v) { return Box(u, v) > 0.9; });
    const look::Mean ground = look::MeanWhere(surface, look::Everywhere);
    EXPECT_GE(halo.luma, 40.0) << "the glow round the core is dark";
    EXPECT_GE(look::HueDistance(halo.Hue(), frame.Hue()), 60.0) << "the cubes' hue";
    EXPECT_GE(look::HueDistance(halo.Hue(), ground.Hue()), 60.0) << "the surface's hue";
}

// The surface's second pass lets the cubes through at 1 - alpha: an alpha
// kept under a quarter leaves them in front of the surface.
TEST(LookFinale, SurfaceAlphaLeavesTheCubesLight) {
    const Picture alpha = look::Load("textures/alpha.bmp");
    ASSERT_EQ(alpha.channels, 1);
    int peak = 0;
    for (uint8_t a : alpha.samples)
        peak = std::max(peak, static_cast<int>(a));
    EXPECT_LE(peak, 64);
}

}  // namespace
