// What the opening part's look depends on in its data: the word's tiles part
// the rays into streaks, and the light sprite shows as a coloured point even
// when it is only a few pixels wide.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/content/meshes_scenes_reading.h"
#include "tools/writers/jpeg_codec.h"

namespace {

using meshtest::Mesh;
using meshtest::P3;

// The part maps the word by 0.4 p + (10, 2, 0) and grows its rays away from a
// point straight behind the view's centre, so on the word's own plane every
// ray runs outwards from the file point that lands on the view's centre.
constexpr float kRayOriginX = -10.0f / 0.4f, kRayOriginY = -2.0f / 0.4f;

// Whether the half-line from the ray origin at angle a crosses triangle abc
// (in the x-y plane).
bool Crosses(float a, const P3& p0, const P3& p1, const P3& p2) {
    const float dx = std::cos(a), dy = std::sin(a);
    const std::array<P3, 3> corner = {p0, p1, p2};
    for (int e = 0; e < 3; ++e) {
        const P3& s = corner[e];
        const P3& t = corner[(e + 1) % 3];
        // Solve origin + k (dx, dy) = s + m (t - s) for k >= 0 and m in [0, 1].
        const float ex = t.x - s.x, ey = t.y - s.y;
        const float det = ex * dy - ey * dx;
        if (std::fabs(det) < 1e-9f)
            continue;
        const float ox = s.x - kRayOriginX, oy = s.y - kRayOriginY;
        const float k = (ex * oy - ey * ox) / det;
        const float m = (dx * oy - dy * ox) / det;
        if (k >= 0 && m >= 0 && m <= 1)
            return true;
    }
    return false;
}

// The share of directions out from the ray origin that meet no triangle.
double DarkShare(const Mesh& m) {
    constexpr int kDirections = 3600;
    int dark = 0;
    for (int i = 0; i < kDirections; ++i) {
        const float a = static_cast<float>(2 * M_PI * (i + 0.5) / kDirections);
        bool lit = false;
        for (const auto& t : m.triangles) {
            if (Crosses(a, m.vertices[t[0]].p, m.vertices[t[1]].p, m.vertices[t[2]].p)) {
                lit = true;
                break;
            }
        }
        dark += lit ? 0 : 1;
    }
    return static_cast<double>(dark) / kDirections;
}

// Every direction that meets the word carries a ray sheet from each boundary
// edge it crosses; a solid word lights nearly every direction and the sheets
// add up to flat white. Gaps between separate tiles leave dark streaks.
TEST(LettersLook, TheWordsTilesLeaveDarkGapsBetweenTheirRays) {
    const auto mesh = meshtest::ParseO3d(meshtest::ReadData("objects/letti.o3d"));
    ASSERT_TRUE(mesh.has_value());
    EXPECT_GE(DarkShare(*mesh), 0.28) << "share of directions from the rays' centre that pass "
                                         "between the tiles";
}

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
// their pixels sample the sprite away from its core: a bright, coloured rim
// makes each one a point of light. The rim is pink-violet (red above green,
// blue the strongest), and the body stays dim so that the parts that pile up
// many sprites do not clip.
TEST(LettersLook, TheLightSpriteHasABrightColouredRimAroundADimBody) {
    const Sprite s = LoadSprite();
    ASSERT_GT(s.side, 0);
    const auto body = Ring(s, 0.3, 0.6);
    const auto rim = Ring(s, 0.72, 0.82);
    const auto outside = Ring(s, 0.95, 1.0);
    EXPECT_GE(rim[2], 2.0 * body[2]) << "rim against the body, blue";
    EXPECT_GE(rim[0] - rim[1], 25.0) << "the rim's red over its green";
    EXPECT_GT(rim[2], rim[0]) << "the rim's blue over its red";
    EXPECT_LE(body[2], 90.0) << "the body's blue";
    EXPECT_LE(outside[2], 8.0) << "black before the inscribed circle";
}

}  // namespace
