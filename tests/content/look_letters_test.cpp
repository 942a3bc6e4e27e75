// What the opening part's look depends on in its data: the light sprite glows
// far out from its core, so the lattice's many small sprites light its whole
// volume, in colour and without a hard rim.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/content/meshes_scenes_reading.h"
#include "tools/writers/jpeg_codec.h"

namespace {

struct Sprite {
    int side = 0;
    std::vector<uint8_t> rgb;
};

Sprite LoadSprite() {
    writers::DecodedJpeg j;
    std::string message;
    const bool ok =
        writers::DecompressJpeg(meshtest::ReadData("textures/light2.jpg"), &j, &message);
    EXPECT_TRUE(ok) << message;
    if (!ok || j.components != 3 || j.width != j.height)
        return {};
    return {j.width, j.samples};
}

// The mean red, green and blue of the texels whose distance from the centre,
// as a fraction of the half side, lies in [inner, outer).
std::array<double, 3> Ring(const Sprite& s, double inner, double outer) {
    std::array<double, 3> sum = {0, 0, 0};
    int n = 0;
    for (int y = 0; y < s.side; ++y) {
        for (int x = 0; x < s.side; ++x) {
            const double u = 2.0 * (x + 0.5) / s.side - 1, v = 2.0 * (y + 0.5) / s.side - 1;
            const double r = std::hypot(u, v);
            if (r < inner || r >= outer)
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += s.rgb[(static_cast<size_t>(y) * s.side + x) * 3 + c];
            ++n;
        }
    }
    for (double& c : sum)
        c /= n > 0 ? n : 1;
    return sum;
}

// Most of the opening lattice's thousand sprites are a few pixels wide, and
// their pixels sample the sprite away from its core: a skirt that is still
// bright at two thirds of the radius makes each of them glow. It is
// pink-violet (red above green, blue the strongest), it fades without a hard
// rim (no ring brighter than the glow near the core), and it is black before
// the quad's inscribed circle so no square edge shows.
TEST(LettersLook, TheLightSpriteIsAColouredGlowWithoutARim) {
    const Sprite s = LoadSprite();
    ASSERT_GT(s.side, 0);
    const auto nearCore = Ring(s, 0.2, 0.3);
    const auto skirt = Ring(s, 0.6, 0.7);
    const auto body = Ring(s, 0.3, 0.7);
    EXPECT_GE(skirt[2], 60.0) << "blue of the skirt at two thirds of the radius";
    EXPECT_GE(body[0] - body[1], 15.0) << "red over green in the body";
    EXPECT_GT(body[2], body[0]) << "blue over red in the body";
    double peak = 0;
    for (double r = 0.3; r < 0.95; r += 0.05)
        peak = std::max(peak, Ring(s, r, r + 0.05)[2]);
    EXPECT_LE(peak, 1.15 * nearCore[2]) << "a ring brighter than the glow near the core";
    EXPECT_LE(Ring(s, 0.95, 1.0)[2], 12.0) << "black before the inscribed circle";
}

}  // namespace
