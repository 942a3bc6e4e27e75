// Environment pictures for sphere mapping: each is a mirror ball seen head on.
// The reflected direction of every pixel picks a sky above a bright horizon and
// a darker ground below, with a highlight in the upper left. efxtex is the same
// ball cut into flat facets like a disco ball, in warm gold.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/content/picture_catalog.h"
#include "tools/content/picture_noise.h"
#include "tools/content/picture_paint.h"
#include "tools/writers/jpeg_writer.h"

namespace content {
namespace {

constexpr int kSide = 256;
constexpr int kFacetsAcross = 14;

struct Sky {
    Rgb zenith, horizon, ground, highlight;
    uint32_t seed;
};

struct Direction {
    float x, y, z;
};

// The mirror ball's reflection of a view along -z at centred (x, y), y up.
Direction Reflect(float x, float y) {
    float r2 = x * x + y * y;
    if (r2 > 0.998f) {
        const float s = std::sqrt(0.998f / r2);
        x *= s;
        y *= s;
        r2 = 0.998f;
    }
    const float z = std::sqrt(1 - r2);
    return {2 * z * x, 2 * z * y, 2 * z * z - 1};
}

// max(0, d)^32 by repeated squaring.
float Shine(float d) {
    float s = d > 0 ? d : 0;
    for (int i = 0; i < 5; ++i)
        s *= s;
    return s;
}

Rgb SkyColour(const Sky& sky, Direction r, float clouds) {
    const float up = Clamp01(r.y), down = Clamp01(-r.y);
    const float band = Falloff(std::fabs(r.y) * 2.5f);
    Rgb c = r.y >= 0 ? Mix(sky.horizon, sky.zenith, Smooth(0, 0.8f, up)) * (0.75f + 0.5f * clouds)
                     : Mix(sky.horizon, sky.ground, Smooth(0, 0.5f, down));
    c = c + sky.horizon * (0.5f * band);
    const float lit = r.x * -0.5f + r.y * 0.6f + r.z * 0.62f;  // towards the upper left
    return c + sky.highlight * (Shine(lit) * 1.2f);
}

std::vector<uint8_t> MirrorBall(const Sky& sky) {
    return writers::EncodeJpeg(Paint(kSide, kSide, [&](float u, float v) {
        const float clouds = TileFbm(u, v, 4, 4, sky.seed);
        return SkyColour(sky, Reflect(2 * u - 1, 1 - 2 * v), clouds);
    }));
}

// Facets: every cell of a grid reflects with the normal at its centre; thin dark
// seams part the cells.
std::vector<uint8_t> DiscoBall(const Sky& sky) {
    return writers::EncodeJpeg(Paint(kSide, kSide, [&](float u, float v) {
        const float cu = (std::floor(u * kFacetsAcross) + 0.5f) / kFacetsAcross;
        const float cv = (std::floor(v * kFacetsAcross) + 0.5f) / kFacetsAcross;
        const float seamU = Triangle(u * kFacetsAcross + 0.5f);
        const float seamV = Triangle(v * kFacetsAcross + 0.5f);
        const float seam = Smooth(0.9f, 0.75f, std::fmax(seamU, seamV));
        const float sparkle = 0.7f + 0.6f * HashUnit(static_cast<int>(cu * 100),
                                                     static_cast<int>(cv * 100), sky.seed);
        const Rgb c = SkyColour(sky, Reflect(2 * cu - 1, 1 - 2 * cv), 0.5f);
        return c * (seam * sparkle);
    }));
}

// A window of light in reflected space, upper left and towards the viewer (the
// direction of the hot highlight), four panes parted by thin dark bars: on the
// ball it curves with the surface like a studio window on chrome.
float Window(Direction d) {
    const float across = Smooth(-0.8f, -0.74f, d.x) * Smooth(-0.16f, -0.22f, d.x);
    const float up = Smooth(0.3f, 0.36f, d.y) * Smooth(0.86f, 0.8f, d.y);
    const float bars = Smooth(0.015f, 0.03f, std::fabs(d.x + 0.48f)) *
                       Smooth(0.015f, 0.03f, std::fabs(d.y - 0.58f));
    return across * up * bars * Smooth(0.0f, 0.15f, d.z);
}

// A small light in direction (lx, ly, lz), roughly unit: max(0, d . l)^32.
float Spot(Direction d, float lx, float ly, float lz) {
    return Shine(d.x * lx + d.y * ly + d.z * lz);
}

// The metaballs' opaque surface, lit from the camera: molten gold, the hero of
// its part. Reflected space is a gold sky over a deep copper ground, parted by
// a crisp, bright horizon, so the curvature reads as on a chrome ball; the
// sky holds a four-pane window of light upper left, with a hot highlight
// beside it, and two smaller lights to the right and below; a thin pale rim
// (bright, since the light from the camera darkens the rim) draws the ball's
// silhouette against the dark blue ground behind it.
std::vector<uint8_t> MoltenGold() {
    return writers::EncodeJpeg(Paint(kSide, kSide, [](float u, float v) {
        const float x = 2 * u - 1, y = 1 - 2 * v;
        const float r = Length(x, y);
        const Direction d = Reflect(x, y);
        const float sky = Smooth(-0.04f, 0.02f, d.y);
        const float horizon = Falloff(std::fabs(d.y - 0.04f) * 9);
        const Rgb ground = Mix(Rgb{0.6f, 0.2f, 0.04f}, Rgb{0.22f, 0.05f, 0.02f}, Clamp01(-2 * d.y));
        const Rgb upper = Mix(Rgb{0.95f, 0.55f, 0.12f}, Rgb{1.0f, 0.8f, 0.35f}, Clamp01(2 * d.y));
        const float lit = d.x * -0.5f + d.y * 0.6f + d.z * 0.62f;
        const float rim = Smooth(0.9f, 0.98f, r);
        const float lights =
            0.8f * Spot(d, 0.62f, 0.35f, 0.7f) + 0.6f * Spot(d, 0.3f, -0.45f, 0.84f);
        return Mix(ground, upper, sky) + Rgb{1.0f, 0.9f, 0.6f} * (0.7f * horizon) +
               Rgb{1.0f, 0.85f, 0.6f} * (0.6f * rim) +
               Rgb{1.0f, 0.96f, 0.85f} * (0.9f * Window(d) + 1.3f * Shine(lit) + lights);
    }));
}

// The metaballs' additive skin: glass, so nearly clear in the middle and lit in
// a saturated ring towards the rim, cyan above and violet below, with the same
// window and a sharp white highlight upper left. Added over the gold and the
// dark ground it reads as a glowing bubble whose edge is drawn, not a veil.
std::vector<uint8_t> GlassSkin() {
    return writers::EncodeJpeg(Paint(kSide, kSide, [](float u, float v) {
        const float x = 2 * u - 1, y = 1 - 2 * v;
        const float r = Length(x, y);
        const Direction d = Reflect(x, y);
        const float ring = Falloff(std::fabs(r - 0.8f) * 3);
        const float lit = d.x * -0.5f + d.y * 0.6f + d.z * 0.62f;
        const Rgb tint =
            Mix(Rgb{0.65f, 0.15f, 1.0f}, Rgb{0.15f, 0.8f, 1.0f}, Smooth(-0.4f, 0.4f, y));
        return tint * (0.12f + 1.4f * ring) +
               Rgb{0.85f, 0.95f, 1.0f} * (0.6f * Window(d) + 1.2f * Shine(lit));
    }));
}

const Sky kEnvir{{0.0f, 0.3f, 0.3f}, {0.5f, 1.0f, 0.7f}, {0.02f, 0.12f, 0.1f}, {1, 1, 0.9f}, 63};
// The tunnel's ball is the focus of a teal tube: warm gold facets under a
// magenta sky, bright enough to hold the eye at its small size.
const Sky kEfx{{0.95f, 0.3f, 0.65f}, {1.0f, 0.8f, 0.3f}, {0.8f, 0.4f, 0.12f}, {1, 1, 0.9f}, 64};

}  // namespace

PictureList SphereMapPictures() {
    return {
        {"textures/env.jpg", GlassSkin},
        {"textures/blobo.jpg", MoltenGold},
        {"textures/envir.jpg", [] { return MirrorBall(kEnvir); }},
        {"textures/efxtex.jpg", [] { return DiscoBall(kEfx); }},
    };
}

}  // namespace content
