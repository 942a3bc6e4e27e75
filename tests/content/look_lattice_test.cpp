// The box lattice's pictures, checked for what its look depends on. The boxes
// and the room wear one texture, each face showing it whole; the room is
// fifteen times larger and seen from inside, so behind the lattice it shows
// the middle of its walls. Everything is lit by a flat ambient light except
// where the coloured spots fall, so light and shade must be painted in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/content/look_picture_reading.h"

namespace {

using look::Load;
using look::Picture;

struct Colour {
    double r = 0, g = 0, b = 0;
    double Luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// The mean colour of a small block centred on unit position (u, v).
Colour BlockAt(const Picture& p, double u, double v) {
    const int cx = static_cast<int>(u * p.width), cy = static_cast<int>(v * p.height);
    const int half = std::max(1, p.width / 64);
    Colour sum;
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height)
                continue;
            sum.r += p.At(x, y, 0);
            sum.g += p.At(x, y, p.channels > 1 ? 1 : 0);
            sum.b += p.At(x, y, p.channels > 1 ? 2 : 0);
            ++n;
        }
    return n ? Colour{sum.r / n, sum.g / n, sum.b / n} : Colour{};
}

constexpr const char* kBoxTexture = "textures/cubex.jpg";

// Each face sinks into a deep blue middle with a lamp at its centre: on the
// room, the middle of a wall is a dark hall the light boxes stand out against,
// with a light at the end of every flight along an axis.
TEST(LatticeLook, FaceSinksIntoADeepBlueMiddleWithALamp) {
    const Picture p = Load(kBoxTexture);
    ASSERT_EQ(p.channels, 3);
    const Colour lamp = BlockAt(p, 0.5, 0.5);
    EXPECT_GE(lamp.Luma(), 200.0) << "no lamp at the face's centre";
    for (auto [u, v] : {std::pair{0.3, 0.3}, {0.7, 0.3}, {0.3, 0.7}, {0.7, 0.7}}) {
        const Colour deep = BlockAt(p, u, v);
        EXPECT_LE(deep.Luma(), 80.0) << "the face's middle at " << u << ", " << v << " is not dark";
        EXPECT_GE(deep.b, 2.0 * deep.r)
            << "the face's middle at " << u << ", " << v << " is not blue";
        EXPECT_GE(lamp.Luma(), 3.0 * deep.Luma())
            << "the lamp does not stand out at " << u << ", " << v;
    }
}

// The frame is lit from above (tv runs down every side face of a box and every
// wall of the room): its corner plates are light, neutral steel that takes
// the spots' colour, the upper ones clearly brighter than the lower ones.
TEST(LatticeLook, FrameLightNeutralAndLitFromAbove) {
    const Picture p = Load(kBoxTexture);
    ASSERT_EQ(p.channels, 3);
    for (double u : {0.12, 0.88}) {
        const Colour upper = BlockAt(p, u, 0.15), lower = BlockAt(p, u, 0.85);
        EXPECT_GE(upper.Luma(), 170.0) << "upper corner plate at u " << u << " too dark";
        EXPECT_LE(std::max({upper.r, upper.g, upper.b}) - std::min({upper.r, upper.g, upper.b}),
                  30.0)
            << "corner plate at u " << u << " is tinted";
        EXPECT_GE(upper.Luma(), 1.25 * lower.Luma())
            << "no light from above: lower corner plate at u " << u << " as bright";
    }
}

// The whole raised frame, the most of every box face, is neutral: the red,
// green and blue spots show as coloured light on it, not mixed with a paint.
TEST(LatticeLook, FrameNeutralAllRound) {
    const Picture p = Load(kBoxTexture);
    ASSERT_EQ(p.channels, 3);
    double chroma = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double u = (x + 0.5) / p.width, v = (y + 0.5) / p.height;
            const double box = std::max(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
            if (box < 0.72 || box > 0.92)
                continue;
            const int r = p.At(x, y, 0), g = p.At(x, y, 1), b = p.At(x, y, 2);
            chroma += std::max({r, g, b}) - std::min({r, g, b});
            ++n;
        }
    ASSERT_GT(n, 0);
    EXPECT_LE(chroma / n, 12.0) << "the frame is tinted";
}

// The lattice's frame darkens the corners of the open middle, so the eye stays
// where the flights head, but it covers nothing there (alpha above a half) and
// leaves the middle of the screen untouched; under the darkening the picture
// is dark, so it only darkens and never tints.
TEST(LatticeLook, FrameDarkensTheCornersOnly) {
    const Picture a = Load("textures/fg_nCubex_alpha.bmp");
    const Picture p = Load("textures/fg_nCubex.jpg");
    ASSERT_EQ(a.channels, 1);
    ASSERT_EQ(p.channels, 3);
    for (auto [u, v] : {std::pair{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}}) {
        const Colour alpha = BlockAt(a, u, v);
        EXPECT_LE(alpha.r, 225.0) << "corner at " << u << ", " << v << " not darkened";
        EXPECT_GE(alpha.r, 128.0) << "corner at " << u << ", " << v << " covered";
        EXPECT_LE(BlockAt(p, u, v).Luma(), 20.0)
            << "the darkening at " << u << ", " << v << " tints the scene";
    }
    for (auto [u, v] : {std::pair{0.5, 0.5}, {0.3, 0.5}, {0.7, 0.5}, {0.5, 0.3}, {0.5, 0.7}})
        EXPECT_GE(BlockAt(a, u, v).r, 250.0) << "the middle at " << u << ", " << v << " darkened";
}

}  // namespace
