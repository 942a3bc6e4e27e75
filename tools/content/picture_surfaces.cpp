// Textures of meshes and effects. The opaque ones (tunnel walls, boxes, the
// psycho scene's objects, tentacles, letters, panel backs) tile where the meshes
// repeat them; the additive ones (board, inner tunnel, storm, beams, bars) are
// dark with bright structure. texturka.bmp is colour keyed: pure black is a hole.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/content/picture_catalog.h"
#include "tools/content/picture_noise.h"
#include "tools/content/picture_paint.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/jpeg_writer.h"

namespace content {
namespace {

constexpr int kSide = 256;

template <typename Painter>
std::vector<uint8_t> Jpeg(Painter painter) {
    return writers::EncodeJpeg(Paint(kSide, kSide, painter));
}

float Frac(float x) {
    return x - std::floor(x);
}

// Distance in cells from (u, v) to the nearest line of an n x n grid.
float GridDistance(float u, float v, float n) {
    const float fu = Frac(u * n), fv = Frac(v * n);
    return std::fmin(std::fmin(fu, 1 - fu), std::fmin(fv, 1 - fv));
}

// The tunnel walls: u runs along the tube (a band every 0.2), v around it. Ribs
// across u and panel seams along it, with lit strips, so that both the flight's
// speed and the cross-section's outline can be read.
std::vector<uint8_t> AlienWall() {
    return Jpeg([](float u, float v) {
        const float along = Frac(u * 10), around = Frac(v * 12);
        const float rib = Smooth(0.0f, 0.12f, along) * Smooth(0.3f, 0.16f, along);
        const float groove = Smooth(0.78f, 0.95f, along);
        const float seam = Falloff(std::fmin(around, 1 - around) * 18);
        const float strip = Falloff(std::fabs(around - 0.5f) * 30) * Smooth(0.4f, 0.5f, along) *
                            Smooth(0.75f, 0.65f, along);
        const float n = TileFbm(u, v, 4, 4, 0xA12E);
        const Rgb plate = Mix(Rgb{0.08f, 0.22f, 0.16f}, Rgb{0.3f, 0.62f, 0.45f}, n);
        const float shade = (1 - 0.85f * groove) * (1 - 0.8f * seam);
        return plate * shade + Rgb{0.85f, 1.0f, 0.9f} * (0.85f * rib) +
               Rgb{1.0f, 0.7f, 0.25f} * strip;
    });
}

// Bevelled steel tiles for the boxes and the room.
std::vector<uint8_t> BoxPanels() {
    return Jpeg([](float u, float v) {
        const float edge = GridDistance(u, v, 4);
        const float bevel = Smooth(0, 0.08f, edge);
        const float lip = Frac(u * 4) < 0.06f || Frac(v * 4) < 0.06f ? 0.25f : 0;
        const float n = TileFbm(u, v, 8, 4, 0xC0BE);
        return Rgb{0.45f, 0.55f, 0.7f} * ((0.45f + 0.35f * n) * (0.5f + 0.5f * bevel) + lip);
    });
}

// The psycho scene's one texture for casters and room alike, in two parts the
// scene's texture coordinates keep apart (a margin of 0.01 each side of the
// seam). Left, u < 0.6, the casters: bright coral and rose marble with fine
// veins, lit from the top of its tv. Right, u > 0.6, the room: large slate-blue
// slabs, dark, calm and nearly flat, with thin seams, so that the casters,
// their shadows and the HUD stand out against it.
constexpr float kMarbleSeam = 0.6f;

Rgb CasterMarble(float s, float v) {
    const float t = s * 11 + v * 8 + 2.6f * TileFbm(s, v, 4, 5, 0x3A2B);
    const float vein = Smooth(0.55f, 0.9f, Triangle(t));
    const float dark = Smooth(0.25f, 0.0f, Triangle(t));
    const float cloud = TileFbm(s, v, 6, 3, 0x3A2C);
    const Rgb body = Mix(Rgb{0.75f, 0.2f, 0.32f}, Rgb{1.0f, 0.55f, 0.3f}, cloud);
    return Mix(body, Rgb{1.0f, 0.9f, 0.8f}, 0.85f * vein) *
           ((0.7f + 0.35f * (1 - v)) * (1 - 0.45f * dark));
}

Rgb RoomSlabs(float s, float v) {
    constexpr float kSlabs = 2;
    const float edge = GridDistance(s, v, kSlabs);
    const int cx = static_cast<int>(std::floor(s * kSlabs)),
              cy = static_cast<int>(std::floor(v * kSlabs));
    const float tone = HashUnit(cx, cy, 0x51AB);
    const float seam = Smooth(0.015f, 0.04f, edge);
    const float bevel = Falloff(std::fabs(edge - 0.06f) * 25);
    // A quieter inset square in each slab and a stone grain, in the slab's own hue.
    const float inset = Falloff(std::fabs(edge - 0.2f) * 30);
    const float grain = 0.6f * TileFbm(s, v, 4, 3, 0x51AC) + 0.4f * TileFbm(s, v, 16, 2, 0x51AD);
    const Rgb slab = Mix(Rgb{0.17f, 0.25f, 0.37f}, Rgb{0.3f, 0.4f, 0.54f}, tone);
    return slab * ((0.15f + 0.85f * seam) * (0.45f + 1.1f * grain)) +
           Rgb{0.35f, 0.45f, 0.55f} * (0.45f * bevel + 0.3f * inset);
}

std::vector<uint8_t> Marble() {
    return writers::EncodeJpeg(Paint(512, 512, [](float u, float v) {
        return u < kMarbleSeam ? CasterMarble(u / kMarbleSeam, v)
                               : RoomSlabs((u - kMarbleSeam) / (1 - kMarbleSeam), v);
    }));
}

// Gold rings on a tiling 4 x 4 ornament.
std::vector<uint8_t> Ornament() {
    return Jpeg([](float u, float v) {
        const float r = Length(Frac(u * 4) - 0.5f, Frac(v * 4) - 0.5f);
        const float rings = Triangle(r * 6);
        const float n = TileFbm(u, v, 8, 4, 0xFADD);
        return Mix(Rgb{0.35f, 0.18f, 0.04f}, Rgb{1.0f, 0.85f, 0.4f}, rings * (0.6f + 0.4f * n));
    });
}

// Tentacle skin: rings along tv, suckers, noise; tiles around in tu.
std::vector<uint8_t> TentacleSkin() {
    return Jpeg([](float u, float v) {
        const float rings = Triangle(v * 12);
        const float suckers = Falloff(CellDistance(u, v, 8, 0x7E27) * 3);
        const float n = TileFbm(u, v, 4, 4, 0x7E28);
        const Rgb skin = Mix(Rgb{0.25f, 0.04f, 0.2f}, Rgb{0.9f, 0.35f, 0.45f}, 0.3f + 0.7f * rings);
        return skin * (0.5f + 0.5f * n) + Rgb{1.0f, 0.75f, 0.7f} * (0.6f * suckers);
    });
}

// The flying letters: brushed copper, mid-bright and warm, so that the word
// keeps its shape against the pale blue rays added around it.
std::vector<uint8_t> LetterMetal() {
    return Jpeg([](float u, float v) {
        const float brushed = ValueNoise2(u * 4, v * 96, 4, 96, 0x1E77);
        const float bands = 0.5f + 0.5f * Triangle(v * 2 + 0.25f);
        return Mix(Rgb{0.5f, 0.13f, 0.05f}, Rgb{1.0f, 0.6f, 0.22f}, bands) *
               (0.8f + 0.25f * brushed);
    });
}

// The mirror panels' backs: brushed violet steel in the middle values with a
// lit bevel and a grid, so that a panel seen from behind reads as a metal
// plate, not as a dark slab.
std::vector<uint8_t> PanelBack() {
    return writers::EncodeBmp24(Paint(kSide, kSide, [](float u, float v) {
        const float brushed = ValueNoise2(u * 96, v * 4, 96, 4, 0x7171);
        const float grid = Falloff(GridDistance(u, v, 4) * 14);
        const float box = std::fmax(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
        const float bevel = Falloff(std::fabs(box - 0.9f) * 12);
        const float light = 0.8f + 0.4f * (1 - v);
        return Rgb{0.32f, 0.3f, 0.48f} * ((0.6f + 0.5f * brushed) * light) +
               Rgb{0.55f, 0.8f, 1.0f} * (0.45f * grid + 0.6f * bevel);
    }));
}

// Added over the finale's cubes at a quarter alpha: near black, so only the
// thin bright lines and the face's outline show.
std::vector<uint8_t> CircuitBoard() {
    return Jpeg([](float u, float v) {
        const float lines = Falloff(GridDistance(u, v, 4) * 40);
        const float fine = Falloff(GridDistance(u, v, 16) * 60) * 0.35f;
        const float frame =
            Falloff((1 - std::fmax(std::fabs(2 * u - 1), std::fabs(2 * v - 1))) * 40);
        return Rgb{0.01f, 0.01f, 0.02f} + Rgb{0.75f, 0.95f, 1.0f} * Clamp01(lines + fine + frame);
    });
}

// The finale's rippling surface, mixed in twice over the cubes: dark blue with
// ripple rings and cell seams, so it reads as a surface and leaves them visible.
std::vector<uint8_t> SurfaceClouds() {
    return Jpeg([](float u, float v) {
        const float n = TileFbm(u, v, 4, 5, 0xB0B0);
        const float ripple = Falloff(Triangle(Length(u - 0.5f, v - 0.5f) * 12) * 6);
        const float seams = Falloff(CellDistance(u, v, 6, 0xB0B1) * 12);
        return Mix(Rgb{0.01f, 0.015f, 0.05f}, Rgb{0.05f, 0.08f, 0.2f}, n) +
               Rgb{0.12f, 0.2f, 0.45f} * (0.6f * ripple + 0.5f * seams);
    });
}

// The tunnel blobs' texture: a bright plasma of three colours.
std::vector<uint8_t> Plasma() {
    return Jpeg([](float u, float v) {
        const float a = TileFbm(u, v, 3, 4, 0x9A5A), b = TileFbm(u, v, 5, 3, 0x9A5B);
        const Rgb c = Mix(Mix(Rgb{1.0f, 0.3f, 0.1f}, Rgb{1.0f, 0.9f, 0.3f}, a),
                          Rgb{0.3f, 0.6f, 1.0f}, Smooth(0.4f, 0.7f, b));
        return c * (0.6f + 0.5f * Triangle(a * 4));
    });
}

// Dashes on pure black for the colour-keyed edge bars; lit texels never reach 0.
std::vector<uint8_t> DashedBars() {
    return writers::EncodeBmp24(Paint(kSide, kSide, [](float u, float v) {
        const float fu = Frac(u * 8), fv = Frac(v * 8);
        const bool dash = std::fabs(fu - 0.5f) < 0.35f && std::fabs(fv - 0.5f) < 0.14f;
        if (!dash)
            return Rgb{};
        return Mix(Rgb{1.0f, 0.45f, 0.05f}, Rgb{1.0f, 0.9f, 0.5f}, Smooth(0.15f, 0.85f, fu)) *
                   0.9f +
               Rgb{0.1f, 0.1f, 0.1f};
    }));
}

// The inner tunnel, added inside the green walls: magenta and amber rings and
// dashes on black, a different hue and rhythm from the walls around it.
std::vector<uint8_t> InnerTunnel() {
    return Jpeg([](float u, float v) {
        const float rings = Falloff(std::fmin(Frac(u * 6), 1 - Frac(u * 6)) * 30);
        const float dash = Frac(u * 24) < 0.5f ? 1.0f : 0.0f;
        const float lanes = Falloff(std::fmin(Frac(v * 6), 1 - Frac(v * 6)) * 40) * dash;
        return Rgb{1.0f, 0.25f, 0.7f} * (0.9f * rings) + Rgb{1.0f, 0.7f, 0.2f} * (0.8f * lanes) +
               Rgb{1, 1, 1} * (rings * lanes);
    });
}

// The storm, added: bright streaks running down the texture, tiling both ways.
std::vector<uint8_t> Storm() {
    return Jpeg([](float u, float v) {
        float streaks = 0, amplitude = 0.5f;
        for (int i = 0, px = 16, py = 2; i < 3; ++i, px *= 2, py *= 2, amplitude *= 0.5f)
            streaks += amplitude * ValueNoise2(u * px, v * py, px, py, 0x5707 + i);
        const float s = Smooth(0.45f, 0.85f, streaks / 0.875f);
        return Rgb{0.45f, 0.55f, 1.0f} * s + Rgb{1, 1, 1} * Square(s) * 0.5f;
    });
}

// The beams: bright at tv = 1, fading to black at tv = 0, with soft streaks in tu.
std::vector<uint8_t> BeamVolume() {
    return Jpeg([](float u, float v) {
        const float streaks = ValueNoise2(u * 12, 0, 12, 1, 0xB3A7);
        return Rgb{1.0f, 0.95f, 0.8f} * (Square(v) * (0.65f + 0.35f * streaks));
    });
}

// The bars: brightest along the middle, with fine scan stripes.
std::vector<uint8_t> Bars() {
    return Jpeg([](float u, float v) {
        const float middle = 1 - std::fabs(2 * u - 1);
        return Rgb{0.4f, 0.8f, 1.0f} *
               ((0.45f + 0.55f * Triangle(v * 16)) * (0.25f + 0.75f * middle));
    });
}

}  // namespace

PictureList SurfacePictures() {
    return {
        {"textures/alien2.jpg", AlienWall},
        {"textures/cubex.jpg", BoxPanels},
        {"textures/mar.jpg", Marble},
        {"textures/faddo.jpg", Ornament},
        {"textures/tent.jpg", TentacleSkin},
        {"textures/letttex.jpg", LetterMetal},
        {"textures/tyl.bmp", PanelBack},
        {"textures/board.jpg", CircuitBoard},
        {"textures/boxback.jpg", SurfaceClouds},
        {"textures/texturka.jpg", Plasma},
        {"textures/texturka.bmp", DashedBars},
        {"textures/innertun.jpg", InnerTunnel},
        {"textures/toonel.jpg", Storm},
        {"textures/volume.jpg", BeamVolume},
        {"textures/efxx.jpg", Bars},
    };
}

}  // namespace content
