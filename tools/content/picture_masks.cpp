// Alpha maps: 8-bit grey-ramp bitmaps whose index is the opacity. The grain,
// wipe and iris maps become alpha-only textures (black texels with this alpha);
// alpha.bmp and alpha3.bmp are written into the alpha of a loaded picture.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/content/picture_catalog.h"
#include "tools/content/picture_noise.h"
#include "tools/content/picture_paint.h"
#include "tools/writers/bmp_writer.h"

namespace content {
namespace {

constexpr int kSide = 256;

template <typename Painter>
std::vector<uint8_t> AlphaBmp(Painter painter) {
    return writers::EncodeBmpAlpha(PaintAlpha(kSide, kSide, painter));
}

float CentreDistance(float u, float v) {
    return Length(2 * u - 1, 2 * v - 1);
}

// Sparse speckles at 512 texels a side, so that one texel is little more than
// a screen pixel: each texel is lit with a probability near coverage, with a
// gentle unevenness, at a soft random strength: a faint veil (a speck over
// black is 17 to 34 grey), so the black round the title's forms stays dark
// and the lit scene under it keeps its shading.
std::vector<uint8_t> Grain(float coverage, uint32_t seed) {
    constexpr int kGrainSide = 512;
    writers::AlphaMap map = writers::MakeAlphaMap(kGrainSide, kGrainSide);
    PictureRng rng(seed);
    for (int y = 0; y < kGrainSide; ++y) {
        for (int x = 0; x < kGrainSide; ++x) {
            const float u = (x + 0.5f) / kGrainSide, v = (y + 0.5f) / kGrainSide;
            const float chance = coverage * (0.8f + 0.4f * TileFbm(u, v, 16, 2, seed));
            const float draw = rng.Unit(), strength = rng.Unit();
            if (draw < chance)
                map.values[static_cast<size_t>(y) * kGrainSide + x] =
                    ToByte(0.13f + 0.14f * strength);
        }
    }
    return writers::EncodeBmpAlpha(map);
}

// The dark pattern drifting over the metaballs' tunnel: it pans about one
// screen down and to the left over the part. A halftone screen of dark dots,
// 64 x 48 of them (about 10 screen pixels apart, the picture being stretched
// over the screen), whose size follows one broad diagonal shadow band: the
// shadow sweeps once across the tunnel during the part, drawn as large dots
// where it is deep and as fine ones where the tunnel is lit, so the ground
// has a fine, regular grain and changes from the start of the part to its end.
std::vector<uint8_t> DriftPattern() {
    constexpr int kDriftSide = 512;
    return writers::EncodeBmpAlpha(PaintAlpha(kDriftSide, kDriftSide, [](float u, float v) {
        const float shade =
            Smooth(0.2f, 0.8f, Triangle(u - v + 0.25f * TileFbm(u, v, 2, 2, 0xBA2A)));
        // Cell units: a cell is square on screen (10 x 10 pixels), though not in texels.
        const float cu = u * 64 - std::floor(u * 64) - 0.5f;
        const float cv = v * 48 - std::floor(v * 48) - 0.5f;
        const float radius = 0.17f + 0.28f * shade;
        const float dot = Smooth(radius + 0.06f, radius - 0.06f, Length(cu, cv));
        return 0.04f + 0.3f * shade + 0.8f * dot * (1 - 0.35f * shade);
    }));
}

// The box lattice's wipe band: opaque, ramping to clear over the leading right fifth.
std::vector<uint8_t> LatticeWipe() {
    return AlphaBmp([](float u, float) { return Smooth(1.0f, 0.8f, u); });
}

// The tunnel's wipe: opaque from u = 0.47 rightwards, clear left of u = 0.3.
std::vector<uint8_t> TunnelWipe() {
    return AlphaBmp([](float u, float) { return Smooth(0.3f, 0.47f, u); });
}

// The finale's iris is drawn without the stencil test, so anything opaque
// beyond the opening disc would show as a square: only a soft ring dark at the
// disc's edge (0.92 of the half-size while it opens), clear inside and outside.
std::vector<uint8_t> Iris() {
    return AlphaBmp([](float u, float v) {
        const float r = CentreDistance(u, v);
        return Smooth(0.78f, 0.89f, r) * Smooth(0.995f, 0.94f, r);
    });
}

// The rippling surface's alpha: grey clouds, read by both of its blends; low
// enough that its second pass leaves nearly all of the cubes' light (they come
// through at 1 - alpha), so the gold boxes stay in front of the violet ground.
std::vector<uint8_t> SurfaceAlpha() {
    return AlphaBmp([](float u, float v) { return 0.05f + 0.2f * TileFbm(u, v, 4, 5, 0xA1FA); });
}

// The blobs' alpha: strongest in the middle of the sphere map, mottled and
// fading towards the rim, and never full, so two blobs over the bright tunnel
// add up to a glow rather than a white smear.
std::vector<uint8_t> BlobAlpha() {
    return AlphaBmp([](float u, float v) {
        const float r = CentreDistance(u, v);
        return 0.1f + 0.55f * Falloff(r * 0.9f) + 0.25f * (TileFbm(u, v, 5, 4, 0xB10B) - 0.5f);
    });
}

}  // namespace

PictureList MaskPictures() {
    return {
        {"textures/n1.bmp", [] { return Grain(0.12f, 11); }},
        {"textures/n2.bmp", [] { return Grain(0.14f, 23); }},
        {"textures/n3.bmp", [] { return Grain(0.16f, 37); }},
        {"textures/n4.bmp", [] { return Grain(0.18f, 41); }},
        {"textures/baran1.bmp", DriftPattern},
        {"textures/move.bmp", LatticeWipe},
        {"textures/move2.bmp", TunnelWipe},
        {"textures/circle_a.bmp", Iris},
        {"textures/alpha.bmp", SurfaceAlpha},
        {"textures/alpha3.bmp", BlobAlpha},
    };
}

}  // namespace content
