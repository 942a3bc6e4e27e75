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

// The tunnel walls: u runs along the tube (a band every 0.2), v around it. Dark
// blue-violet plates with ribs across u and seams along it: the ribs are
// mid-bright, never white, so the additive captions, beams and blobs keep
// their own light on top of them. The ten ribs of one repeat take turns in
// sea green, rose, amber and cyan, so the rings racing past carry a rhythm of
// colour rather than one teal.
Rgb RibColour(int rib, float core) {
    static const Rgb kRibs[5][2] = {
        {{0.2f, 0.48f, 0.42f}, {0.4f, 0.66f, 0.56f}},  {{0.5f, 0.16f, 0.36f}, {0.72f, 0.3f, 0.52f}},
        {{0.24f, 0.44f, 0.46f}, {0.42f, 0.62f, 0.6f}}, {{0.52f, 0.34f, 0.1f}, {0.74f, 0.52f, 0.2f}},
        {{0.14f, 0.34f, 0.5f}, {0.28f, 0.5f, 0.66f}},
    };
    const Rgb* pair = kRibs[rib % 5];
    return Mix(pair[0], pair[1], core) * 1.3f;
}

std::vector<uint8_t> AlienWall() {
    return Jpeg([](float u, float v) {
        const float along = Frac(u * 10), around = Frac(v * 12);
        const float rib = Smooth(0.0f, 0.1f, along) * Smooth(0.26f, 0.14f, along);
        const float ribCore = Smooth(0.04f, 0.1f, along) * Smooth(0.2f, 0.14f, along);
        const float groove = Smooth(0.78f, 0.95f, along);
        const float seam = Falloff(std::fmin(around, 1 - around) * 18);
        const float strip = Falloff(std::fabs(around - 0.5f) * 24) * Smooth(0.4f, 0.5f, along) *
                            Smooth(0.75f, 0.65f, along);
        const float n = TileFbm(u, v, 4, 4, 0xA12E);
        const float drift = Triangle(u * 2 + 0.5f * v);
        const float tile = GridDistance(u * 4, v * 4, 12);
        const float grille = 0.1f + 0.9f * Smooth(0.03f, 0.1f, tile);
        const Rgb deep = Mix(Rgb{0.03f, 0.05f, 0.14f}, Rgb{0.1f, 0.03f, 0.16f}, drift);
        const Rgb plate = Mix(deep, Rgb{0.28f, 0.42f, 0.6f}, n) * grille;
        const float shade = (1 - 0.85f * groove) * (1 - 0.85f * seam);
        const Rgb ribColour = RibColour(static_cast<int>(u * 10), ribCore);
        return plate * (shade * (1 - 0.8f * rib)) + ribColour * rib +
               Rgb{0.7f, 0.42f, 0.12f} * strip;
    });
}

// The boxes and the room wear this one texture, each face showing it whole,
// under a flat ambient light of 0.4 except where the red, green and blue spots
// fall. A simple, strong structure in light neutral steel, so that the spots
// read as coloured light on it: a white lip and a dark groove along the face's
// edge, a broad raised frame lit from above (tv runs down every side face and
// every wall), and a face that sinks into a deep blue middle with a lamp. The
// room is fifteen times larger and seen from inside, so behind the lattice it
// shows that middle: a dark hall the light boxes stand out against.
constexpr float kFace = 0.67f;  // the face's half-size, of the whole
constexpr float kFrame = 0.7f;  // where the raised frame begins
constexpr float kGroove = 0.935f, kLip = 0.965f;

// The raised frame: a highlight along its outer edge, a shadow along its inner
// one, one seam across the middle of each side.
Rgb RaisedFrame(float u, float v, float box) {
    const float along = std::fabs(2 * u - 1) > std::fabs(2 * v - 1) ? v : u;
    const float seam = Smooth(0.004f, 0.012f, std::fabs(along - 0.5f));
    const float across = (box - kFrame) / (kGroove - kFrame);  // 0 inner, 1 outer
    const float relief =
        0.8f + 0.2f * Smooth(0.0f, 0.5f, across) + 0.12f * Smooth(0.8f, 1.0f, across);
    const float top = 1.1f - 0.45f * v;
    return Rgb{0.9f, 0.92f, 0.95f} * (relief * top * (0.3f + 0.7f * seam));
}

// The face sinks in one step, a light ledge, from a grey slope into a deep
// blue square inset with a lamp glowing at its centre: on the room, a dark
// hall with a light at the end of every flight along an axis and behind the
// lattice in the orbit.
constexpr float kInset = 0.44f;
Rgb SunkenFace(float v, float box, float radial) {
    const float top = 1.06f - 0.15f * v;
    const float ledge = Falloff(std::fabs(box - kInset) * 90);
    const Rgb slope =
        Mix(Rgb{0.2f, 0.26f, 0.46f}, Rgb{0.58f, 0.62f, 0.72f}, Smooth(kInset, kFace, box));
    const Rgb deep = Rgb{0.07f, 0.14f, 0.5f} * (1 - 0.3f * Smooth(0.3f, 0.6f, radial));
    const float lamp = Falloff(radial * 1.8f);
    return (box > kInset ? slope : deep) * top + Rgb{0.5f, 0.52f, 0.56f} * ledge +
           Rgb{0.55f, 0.95f, 1.0f} * (1.2f * lamp);
}

Rgb LatticeFace(float u, float v) {
    const float box = std::fmax(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
    if (box > kLip)
        return Rgb{1.0f, 1.0f, 1.0f};
    if (box > kGroove)
        return Rgb{0.06f, 0.07f, 0.09f};
    if (box > kFrame)
        return RaisedFrame(u, v, box);
    if (box > kFace)  // the groove round the face
        return Rgb{0.08f, 0.09f, 0.12f};
    return SunkenFace(v, box, Length(2 * u - 1, 2 * v - 1));
}

std::vector<uint8_t> BoxPanels() {
    return Jpeg(LatticeFace);
}

// The psycho scene's one texture for casters and room alike, in two parts the
// scene's texture coordinates keep apart (a margin of 0.01 each side of the
// seam). Left, u < 0.6, the casters: bright coral and rose marble with fine
// veins, lit from the top of its tv. Right, u > 0.6, the room: large pale
// slate-blue slabs, calm and nearly flat (light enough that a shadow, which
// halves the light, reads as a clean darker shape), with thin seams, so that the casters,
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
    const Rgb slab = Mix(Rgb{0.2f, 0.27f, 0.38f}, Rgb{0.36f, 0.45f, 0.58f}, tone);
    return slab * ((0.2f + 0.8f * seam) * (0.78f + 0.45f * grain)) +
           Rgb{0.35f, 0.45f, 0.55f} * (0.35f * bevel + 0.2f * inset);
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

// Tentacle skin: tu runs once around the tube, tv from the root (0) to the tip
// (0.9). The tentacles are drawn unlit and then laid under three quarters of
// their own trails, so the skin must be bright and boldly modelled to read as
// an opaque lit body: a lit flank with a hot highlight line along it, a flank
// in deep shadow with a thin pale rim light at its edge, and dark grooves
// between rings along tv. Warm against the cool grey storm: crimson at the
// root through coral to a golden tip, with pale suckers on the lit side.
std::vector<uint8_t> TentacleSkin() {
    return Jpeg([](float u, float v) {
        const float lit = Triangle(u + 0.25f);
        const float round = 0.05f + 1.5f * lit * lit;
        const float highlight = Falloff(std::fabs(Frac(u - 0.25f + 0.5f) - 0.5f) * 9);
        const float rim = Falloff(std::fabs(Frac(u - 0.62f + 0.5f) - 0.5f) * 30);
        const float ring = Triangle(v * 18);
        const float groove = 0.2f + 0.8f * Smooth(0.0f, 0.3f, ring);
        const float suckers = Falloff(CellDistance(u, v, 8, 0x7E27) * 3.5f) * lit;
        const float n = TileFbm(u, v, 4, 4, 0x7E28);
        const float along = Clamp01(v / 0.9f);
        const Rgb root = Rgb{0.85f, 0.14f, 0.32f}, middle = Rgb{1.0f, 0.45f, 0.25f};
        const Rgb tip = Rgb{1.0f, 0.78f, 0.3f};
        const Rgb skin =
            along < 0.5f ? Mix(root, middle, along * 2) : Mix(middle, tip, (along - 0.5f) * 2);
        const Rgb mottled = Mix(skin, Rgb{0.55f, 0.1f, 0.3f}, 0.3f * Smooth(0.55f, 0.8f, n));
        const float band = 0.7f + 0.3f * Smooth(0.2f, 0.8f, Triangle(v * 3.3f));
        return mottled * (round * groove * band * (0.95f + 0.3f * n)) +
               Rgb{1.0f, 0.95f, 0.8f} * (0.55f * highlight * groove + 0.5f * suckers) +
               Rgb{1.0f, 0.85f, 0.7f} * (0.6f * rim);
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

// The mirror panels' backs: dark blue gunmetal, brushed, with a crisp pale
// grid of small plates and rivets, lit from above, inside a gold bevel like
// the mirror frame on the other side: a panel seen from behind reads as the
// same gold-rimmed plate, darker than the balls so it never competes with
// them, and finely built.
std::vector<uint8_t> PanelBack() {
    return writers::EncodeBmp24(Paint(kSide, kSide, [](float u, float v) {
        const float brushed = ValueNoise2(u * 96, v * 4, 96, 4, 0x7171);
        const float grid = Falloff(GridDistance(u, v, 8) * 7);
        const float rivet =
            Falloff(Length(Frac(u * 8 + 0.5f) - 0.5f, Frac(v * 8 + 0.5f) - 0.5f) * 7);
        const float box = std::fmax(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
        const float bevel = Smooth(0.86f, 0.9f, box);
        const float light = 0.75f + 0.5f * (1 - v);
        const Rgb plate = Rgb{0.1f, 0.13f, 0.25f} * ((0.7f + 0.5f * brushed) * light) +
                          Rgb{0.55f, 0.8f, 1.0f} * (0.3f * grid + 0.5f * rivet);
        return Mix(plate, Rgb{0.85f, 0.6f, 0.22f} * light, bevel);
    }));
}

// Added over the finale's cubes at a quarter alpha: each face a solid warm
// amber panel, brightest at its outline, with only a few traces, so the cubes
// read as glowing bodies rather than more of the lines around them.
std::vector<uint8_t> CircuitBoard() {
    return Jpeg([](float u, float v) {
        const float lines = Falloff(GridDistance(u, v, 2) * 24) * 0.5f;
        const float box = std::fmax(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
        const float frame = Falloff((1 - box) * 14);
        const float pads = Falloff(CellDistance(u, v, 4, 0xB0A2) * 5) * 0.4f;
        const float fill = 0.18f + 0.3f * Square(box);
        return Rgb{1.0f, 0.65f, 0.15f} * fill +
               Rgb{1.0f, 0.9f, 0.6f} * Clamp01(lines + frame + pads);
    });
}

// The finale's rippling surface, mixed in twice over the cubes: a deep,
// saturated indigo and violet ground (it shows at about three quarters of its
// value) crossed by crisp bright cyan ripple rings and faint cell seams, so
// the surface is dark enough for the cubes and bars to glow on it and still
// moves visibly with the bulge.
std::vector<uint8_t> SurfaceClouds() {
    return Jpeg([](float u, float v) {
        const float n = TileFbm(u, v, 4, 5, 0xB0B0);
        const float r = Length(u - 0.5f, v - 0.5f) * 12;
        const float ripple = Falloff(Triangle(r) * 5);
        const float echo = Falloff(std::fabs(Triangle(r) - 0.5f) * 12) * 0.35f;
        const float seams = Falloff(CellDistance(u, v, 6, 0xB0B1) * 10);
        const float drift = Smooth(0.3f, 0.7f, TileFbm(u, v, 2, 2, 0xB0B2));
        const Rgb indigo = Mix(Rgb{0.04f, 0.03f, 0.24f}, Rgb{0.1f, 0.05f, 0.38f}, n);
        const Rgb violet = Mix(Rgb{0.14f, 0.02f, 0.24f}, Rgb{0.28f, 0.05f, 0.4f}, n);
        const Rgb ground = Mix(indigo, violet, drift);
        return ground * (1 - 0.6f * seams) +
               Rgb{0.25f, 0.75f, 1.0f} * (1.6f * ripple + 1.5f * echo);
    });
}

// The tunnel blobs' texture, seen as a mirror ball and added: cool cells of
// cyan and violet with dark veins between them, so each blob reads as a
// glassy body with its own structure rather than a warm smear.
std::vector<uint8_t> Plasma() {
    return Jpeg([](float u, float v) {
        const float a = TileFbm(u, v, 3, 4, 0x9A5A);
        const float cells = CellDistance(u, v, 6, 0x9A5B);
        const float vein = Smooth(0.25f, 0.55f, cells);
        const Rgb c =
            Mix(Rgb{0.15f, 0.75f, 0.9f}, Rgb{0.6f, 0.25f, 0.95f}, Smooth(0.35f, 0.65f, a));
        return c * (0.15f + 0.75f * (1 - vein)) +
               Rgb{1.0f, 0.8f, 0.5f} * (0.25f * Falloff(cells * 4));
    });
}

// The colour-keyed edge bars: tu runs along a bar, tv across it. One long
// core line down the middle of each bar, broken twice along its length so the
// scrolling shows, with a dim glow beside it; pure black (a hole) over most of
// the width, so the thin, muted bars frame the cubes and flares instead of
// drowning them; lit texels never reach 0.
std::vector<uint8_t> DashedBars() {
    return writers::EncodeBmp24(Paint(kSide, kSide, [](float u, float v) {
        const float across = std::fabs(v - 0.5f);
        const float along = Frac(u * 2);
        if (across > 0.12f || along > 0.85f)
            return Rgb{};
        const float core = Smooth(0.05f, 0.02f, across);
        const float taper = Smooth(0.0f, 0.08f, along) * Smooth(0.85f, 0.7f, along);
        return Mix(Rgb{0.5f, 0.18f, 0.03f}, Rgb{0.8f, 0.72f, 0.45f}, core) * (0.4f + 0.6f * taper) +
               Rgb{0.1f, 0.1f, 0.1f};
    }));
}

// The inner tunnel, added inside the green walls: magenta rings and amber
// dashes on black, a different hue and rhythm from the walls around it; kept
// below full strength so where they cross the walls' ribs they do not clip.
std::vector<uint8_t> InnerTunnel() {
    return Jpeg([](float u, float v) {
        const float rings = Falloff(std::fmin(Frac(u * 6), 1 - Frac(u * 6)) * 30);
        const float dash = Frac(u * 24) < 0.5f ? 1.0f : 0.0f;
        const float lanes = Falloff(std::fmin(Frac(v * 6), 1 - Frac(v * 6)) * 40) * dash;
        return Rgb{0.8f, 0.15f, 0.55f} * (0.7f * rings) + Rgb{0.8f, 0.5f, 0.12f} * (0.6f * lanes);
    });
}

// The storm, added: streaks running down the texture, tiling both ways. It
// fills most of the frame behind the tentacles and the tunnel's end, so it
// stays a dim, deep sea-green (not grey: grey streaks over the warm bundle read
// as mud) with wide black between the streaks: a calm backdrop that moves,
// never brighter than the bundle in front of it.
std::vector<uint8_t> Storm() {
    return Jpeg([](float u, float v) {
        float streaks = 0, amplitude = 0.5f;
        for (int i = 0, px = 16, py = 2; i < 3; ++i, px *= 2, py *= 2, amplitude *= 0.5f)
            streaks += amplitude * ValueNoise2(u * px, v * py, px, py, 0x5707 + i);
        const float s = Smooth(0.54f, 0.6f, streaks / 0.875f);
        const float hue = ValueNoise(u * 4, v * 4, 4, 0x5710);
        const Rgb tint = Mix(Rgb{0.16f, 0.42f, 0.35f}, Rgb{0.21f, 0.34f, 0.39f}, hue);
        return tint * (1.35f * s);
    });
}

// The beams: bright at tv = 1, fading to black at tv = 0, gathered into a few
// sharp warm rays around the cone (tu) over a fainter fill, so each beam
// reads as shafts of light from the golden ball rather than a pale wedge.
std::vector<uint8_t> BeamVolume() {
    return Jpeg([](float u, float v) {
        const float ray = Falloff(std::fabs(Frac(u * 5 + 0.5f) - 0.5f) * 5);
        const float fine = Falloff(std::fabs(Frac(u * 15 + 0.5f) - 0.5f) * 2.5f) * 0.3f;
        const float strength = v * (0.5f + 0.5f * v);
        return Rgb{1.0f, 0.78f, 0.4f} * (strength * (0.42f + ray + fine));
    });
}

// The bars. The vertical ones run along tv and the horizontal ones along tu,
// so the picture is a cross: a thin teal core line on black in both
// directions, fading towards the ends. Ten of them side by side read as a
// bundle of fine strings that wobble, not as a bright block.
std::vector<uint8_t> Bars() {
    return Jpeg([](float u, float v) {
        const auto line = [](float across, float along) {
            const float ends = Smooth(0.0f, 0.2f, along) * Smooth(1.0f, 0.8f, along);
            return Falloff(std::fabs(2 * across - 1) * 2.5f) * (0.35f + 0.65f * ends);
        };
        const float core = std::fmax(line(u, v), line(v, u));
        return Mix(Rgb{0.3f, 0.85f, 1.0f}, Rgb{0.85f, 1.0f, 1.0f}, Square(core)) * core;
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
