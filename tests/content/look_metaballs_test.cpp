// The metaballs part's pictures, checked for what its look depends on, read
// with the show's own decoders. The balls are the picture's subject: an opaque
// lit surface in one sphere map and an additive skin in the other, circling
// left of the screen's centre (about x 194, y 240 on the 640 x 480 screen,
// some 130 pixels across). Behind them seven squares larger than the screen
// turn, a drifting dark pattern shades them, and the panels' mirrors add their
// frame picture over darkened glass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "textures/image.h"
#include "tools/writers/file_io.h"

namespace {

namespace fs = std::filesystem;

fs::path DataDir() {
    const char* dir = std::getenv("LOCKSTEP_DATA");
    return dir ? fs::path(dir) : fs::path("data");
}

// A picture as the show decodes it: one value per pixel (luma of a colour
// picture, or the alpha of an alpha map), top row first.
struct Values {
    int width = 0, height = 0;
    std::vector<double> at;
    double At(int x, int y) const { return at[static_cast<size_t>(y) * width + x]; }
    // Centred coordinates of a pixel: -1 at the left and bottom, +1 at the right and top.
    double X(int x) const { return 2.0 * (x + 0.5) / width - 1; }
    double Y(int y) const { return 1 - 2.0 * (y + 0.5) / height; }
};

std::vector<uint8_t> Bytes(const std::string& name) {
    const fs::path path = DataDir() / name;
    if (!fs::exists(path)) {
        ADD_FAILURE() << "missing " << path;
        return {};
    }
    return writers::ReadFileBytes(path);
}

enum class Channel { Luma, Red, Blue, Brightest };

double Pick(uint32_t p, Channel c) {
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    switch (c) {
        case Channel::Red:
            return r;
        case Channel::Blue:
            return b;
        case Channel::Brightest:
            return std::max({r, g, b});
        case Channel::Luma:
            break;
    }
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

Values Colour(const std::string& name, Channel channel = Channel::Luma) {
    const std::vector<uint8_t> bytes = Bytes(name);
    Image image;
    const bool jpeg = name.ends_with(".jpg");
    const HRESULT hr = jpeg ? DecodeJpeg(bytes.data(), bytes.size(), name.c_str(), &image)
                            : DecodeBmp(bytes.data(), bytes.size(), name.c_str(), &image);
    Values v;
    if (hr == 0) {
        v = {image.width, image.height, {}};
        for (int32_t i = 0; i < image.width * image.height; ++i)
            v.at.push_back(Pick(image.pixels[i], channel));
    }
    FreeImage(&image);
    EXPECT_EQ(hr, 0) << name;
    return v;
}

Values Alpha(const std::string& name) {
    const std::vector<uint8_t> bytes = Bytes(name);
    AlphaImage image;
    const HRESULT hr = DecodeBmpAlpha(bytes.data(), bytes.size(), name.c_str(), &image);
    Values v;
    if (hr == 0) {
        v = {image.width, image.height, {}};
        v.at.assign(image.values, image.values + image.width * image.height);
    }
    FreeImage(&image);
    EXPECT_EQ(hr, 0) << name;
    return v;
}

struct Spread {
    double mean = 0, deviation = 0;
};

// Mean and standard deviation over the pixels where inside(x, y) holds, in
// centred coordinates.
template <typename Inside>
Spread Over(const Values& v, Inside inside) {
    double sum = 0, squares = 0, n = 0;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            if (inside(v.X(x), v.Y(y))) {
                sum += v.At(x, y), squares += v.At(x, y) * v.At(x, y), n += 1;
            }
    if (n == 0) {
        ADD_FAILURE() << "no pixel in the region";
        return {};
    }
    const double mean = sum / n;
    return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
}

double Radius(double x, double y) {
    return std::hypot(x, y);
}
double Box(double x, double y) {
    return std::max(std::abs(x), std::abs(y));
}

// The opaque surface is the hero: lit from the camera, so its sphere map must
// be bright on its own, warm, and split at a crisp horizon into a light sky
// and a dark ground, which is what makes a chrome ball read as round.
TEST(MetaballsLook, GoldBallIsBrightWarmAndSplitAtAHorizon) {
    const std::string gold = "textures/blobo.jpg";
    const Values luma = Colour(gold);
    ASSERT_GT(luma.width, 0);
    const auto disc = [](double x, double y) { return Radius(x, y) < 0.9; };
    EXPECT_GE(Over(luma, disc).mean, 110);
    const double sky = Over(luma, [&](double x, double y) { return disc(x, y) && y > 0.1; }).mean;
    const double ground =
        Over(luma, [&](double x, double y) { return disc(x, y) && y < -0.1; }).mean;
    EXPECT_GE(sky, 4 * ground);
    EXPECT_GE(Over(Colour(gold, Channel::Red), disc).mean,
              2 * Over(Colour(gold, Channel::Blue), disc).mean);
}

// The additive skin is glass: where it faces the camera it lets the ground and
// the gold through, and its light gathers towards the rim, so its edge is drawn.
TEST(MetaballsLook, GlassSkinIsClearInTheMiddleAndLitTowardsTheRim) {
    const Values luma = Colour("textures/env.jpg");
    ASSERT_GT(luma.width, 0);
    const double middle = Over(luma, [](double x, double y) { return Radius(x, y) < 0.3; }).mean;
    const double rim = Over(luma, [](double x, double y) {
                           return Radius(x, y) > 0.65 && Radius(x, y) < 0.9;
                       }).mean;
    EXPECT_LE(middle, 0.5 * rim);
}

// Seven squares stack over the whole ground: their face must be calm (the
// balls are the busy thing), and each square outlined crisply near its edge so
// the turning squares read as squares.
TEST(MetaballsLook, TunnelFaceIsCalmInsideACrispOutline) {
    const Values light = Colour("textures/nopee1.jpg", Channel::Brightest);
    ASSERT_GT(light.width, 0);
    const Spread face =
        Over(light, [](double x, double y) { return Box(x, y) > 0.1 && Box(x, y) < 0.7; });
    EXPECT_LE(face.deviation, 30);
    const Spread outline =
        Over(light, [](double x, double y) { return Box(x, y) > 0.9 && Box(x, y) < 0.94; });
    EXPECT_GE(outline.mean, 120);
}

// The mirrors' glass (the middle 0.8 of the frame picture, added over glass
// darkened to half) is silvered: light enough to read as a mirror with nothing
// in it, and lit from above like a reflected sky.
TEST(MetaballsLook, MirrorGlassIsSilveredAndLitFromAbove) {
    const Values luma = Colour("textures/ramka.bmp");
    ASSERT_GT(luma.width, 0);
    const auto glass = [](double x, double y) { return Box(x, y) < 0.75; };
    EXPECT_GE(Over(luma, glass).mean, 35);
    const double top = Over(luma, [&](double x, double y) { return glass(x, y) && y > 0.2; }).mean;
    const double bottom =
        Over(luma, [&](double x, double y) { return glass(x, y) && y < -0.2; }).mean;
    EXPECT_GE(top, 1.5 * bottom);
}

// The bars are drawn 12 pixels wide, ten side by side, the vertical ones with
// the picture's u across them and the horizontal ones with its v across: in
// both directions only a thin core is bright, so they read as fine strings.
TEST(MetaballsLook, BarsAreFineLinesBothWays) {
    const Values light = Colour("textures/efxx.jpg", Channel::Brightest);
    ASSERT_GT(light.width, 0);
    const int across = light.width / 4;
    for (bool alongRows : {true, false}) {
        double bright = 0;
        for (int i = 0; i < light.width; ++i)
            bright += (alongRows ? light.At(i, across) : light.At(across, i)) > 128;
        bright /= light.width;
        EXPECT_GT(bright, 0) << (alongRows ? "row" : "column");
        EXPECT_LE(bright, 0.15) << (alongRows ? "row" : "column");
    }
}

// The pattern pans about one screen down and to the left over the part, so a
// shadow that runs across that motion (along u - v) sweeps over the tunnel:
// its darkness must differ strongly between the quarters of that diagonal.
TEST(MetaballsLook, DriftShadowIsOneBroadBand) {
    const Values alpha = Alpha("textures/baran1.bmp");
    ASSERT_GT(alpha.width, 0);
    std::vector<double> sums(4), counts(4);
    for (int y = 0; y < alpha.height; ++y)
        for (int x = 0; x < alpha.width; ++x) {
            const double d = static_cast<double>(x - y) / alpha.width;
            const int quarter = static_cast<int>(4 * (d - std::floor(d))) % 4;
            sums[quarter] += alpha.At(x, y), counts[quarter] += 1;
        }
    std::vector<double> means;
    for (int q = 0; q < 4; ++q)
        means.push_back(sums[q] / counts[q]);
    EXPECT_GE(*std::max_element(means.begin(), means.end()) -
                  *std::min_element(means.begin(), means.end()),
              60);
}

// Each caption is drawn as a quad whose middle lies over or beside the balls;
// its words must land clear of them on the screen, at the size the part draws
// it when it is brightest.
struct Caption {
    const char* path;
    double centreX, centreY, width, height;  // on the 640 x 480 screen
    double minTop, minLeft;                  // where the ink may begin
};

void PrintTo(const Caption& c, std::ostream* out) {
    *out << c.path;
}

class CaptionPlacementTest : public testing::TestWithParam<Caption> {};

TEST_P(CaptionPlacementTest, WordsKeepClearOfTheBalls) {
    const Caption& c = GetParam();
    const Values light = Colour(c.path, Channel::Brightest);
    ASSERT_GT(light.width, 0);
    double top = 1e9, left = 1e9;
    for (int y = 0; y < light.height; ++y)
        for (int x = 0; x < light.width; ++x)
            if (light.At(x, y) >= 128) {
                top = std::min(top, c.centreY - c.height / 2 + c.height * y / light.height);
                left = std::min(left, c.centreX - c.width / 2 + c.width * x / light.width);
            }
    ASSERT_LT(top, 1e9) << "no ink";
    EXPECT_GE(top, c.minTop);
    EXPECT_GE(left, c.minLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Metaballs, CaptionPlacementTest,
    testing::Values(
        // "melt down": centred on (200, 320), 311 x 207 at its brightest; below the balls.
        Caption{"texts/napis_10.jpg", 200, 320, 311, 207, 350, 0},
        // "liquid light": centred on (400, 120), 403 x 140; right of the balls.
        Caption{"texts/napis_1.jpg", 400, 120, 403, 140, 0, 320}),
    [](const testing::TestParamInfo<Caption>& info) {
        return std::string(info.param.path).substr(6, std::string(info.param.path).size() - 10);
    });

}  // namespace
