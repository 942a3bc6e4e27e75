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
// (0.9). The tentacles are drawn unlit, their painted light turning with the
// bundle, and then laid under three quarters of their own trails: so no side
// of the tube may be dark, or a tentacle seen from that side turns into a
// muddy shadow and its trail into a brown smear. The light and dark run along
// the tentacle instead: darker at the root, brighter towards the tip, bulging
// segments with deep grooves between them and a glowing ring every fourth
// segment, which read from any side and whose trails glow. The two sides
// differ, like an octopus arm's: a crimson back with a warm highlight line and
// a pale pink underside with suckers; each tentacle turns a different side to
// the viewer, so the bundle reads as many forms, not one. No orange or gold in
// the body: at half value under the trails they turn brown.
constexpr float kTentacleSegments = 18;

Rgb TentacleBack(float along) {
    const Rgb root{0.62f, 0.03f, 0.2f}, middle{1.0f, 0.12f, 0.36f}, tip{1.0f, 0.6f, 0.5f};
    return along < 0.55f ? Mix(root, middle, along / 0.55f)
                         : Mix(middle, tip, (along - 0.55f) / 0.45f);
}

std::vector<uint8_t> TentacleSkin() {
    return Jpeg([](float u, float v) {
        const float along = Clamp01(v / 0.9f);
        // 0 in the middle of the back (u = 0.25), 1 in the middle of the underside.
        const float side = Smooth(0.7f, 0.3f, Triangle(u + 0.25f));
        const float round = 0.5f + 0.5f * Triangle(2 * u);
        const float bulge = Triangle(v * kTentacleSegments);
        const float groove = 0.08f + 0.92f * Smooth(0.15f, 0.5f, bulge);
        const int segment = static_cast<int>(v * kTentacleSegments);
        const float glow = segment % 4 == 2 ? Smooth(0.35f, 0.9f, bulge) : 0.0f;
        const float n = TileFbm(u, v, 4, 4, 0x7E28);
        const Rgb back =
            Mix(TentacleBack(along), Rgb{0.55f, 0.05f, 0.4f}, 0.3f * Smooth(0.55f, 0.8f, n));
        const Rgb belly = Mix(Rgb{1.0f, 0.62f, 0.6f}, Rgb{1.0f, 0.9f, 0.74f}, along);
        const float suckers = Falloff(CellDistance(u * 2, v, 8, 0x7E27) * 2.8f) * side;
        const float highlight = Falloff(std::fabs(Frac(u + 0.5f - 0.3f) - 0.5f) * 12) * (1 - side);
        const float rise = 0.6f + 0.5f * along;  // dark at the root, bright towards the tip
        const Rgb skin = Mix(back, belly, side) * (rise * round * groove * (0.9f + 0.2f * n));
        return skin * (1 - 0.35f * suckers) +
               Rgb{1.0f, 0.85f, 0.75f} * (0.75f * highlight * groove) +
               Rgb{1.0f, 0.95f, 0.8f} * (0.4f * suckers * groove) +
               Rgb{1.0f, 0.78f, 0.5f} * (0.6f * glow);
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

// Added over the finale's cubes at a quarter alpha, five cubes nested at one
// centre: a filled face would add the five into one amber blob, so each face
// is a hot gold frame round a nearly black middle, with a thinner second frame
// inside it. Every cube then reads as its own glowing wire box, and the four
// that pulse show as boxes of their own size sliding through the still one.
std::vector<uint8_t> CircuitBoard() {
    return Jpeg([](float u, float v) {
        const float box = std::fmax(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
        const float frame = Smooth(0.86f, 0.93f, box);
        const float core = Falloff(std::fabs(box - 0.965f) * 22);
        const float inner = Falloff(std::fabs(box - 0.62f) * 40);
        const float fill = 0.05f + 0.08f * Square(box);
        return Rgb{1.0f, 0.55f, 0.12f} * (fill + 0.8f * frame + 0.55f * inner) +
               Rgb{1.0f, 0.95f, 0.8f} * (0.8f * core);
    });
}

// The finale's rippling surface, mixed in twice over the cubes and shown at
// about three quarters of its value whatever its alpha. The camera never
// moves, so this is the picture that changes: large soft shapes that the
// bulge swells and the ripples bend, and one bright soft highlight per repeat
// that travels round as the texture scrolls. A deep indigo ground drifting
// into violet, two broad rose bands round the highlight with a thin pale
// crest on each, so the gold cubes and the cyan comets glow on it.
std::vector<uint8_t> SurfaceClouds() {
    return Jpeg([](float u, float v) {
        const float n = TileFbm(u, v, 4, 5, 0xB0B0);
        const float drift = Smooth(0.3f, 0.7f, TileFbm(u, v, 2, 2, 0xB0B2));
        const Rgb indigo = Mix(Rgb{0.03f, 0.03f, 0.2f}, Rgb{0.06f, 0.05f, 0.3f}, n);
        const Rgb violet = Mix(Rgb{0.13f, 0.03f, 0.27f}, Rgb{0.22f, 0.05f, 0.36f}, n);
        const float r = Length(u - 0.5f, v - 0.5f);
        const float wave = Triangle(r * 4);
        const float band = Smooth(0.35f, 0.9f, wave);
        const float crest = Falloff((1 - wave) * 9);
        const float highlight = Falloff(r * 2.6f);
        const float fine = Falloff(Triangle(r * 16) * 5) * 0.3f;  // faint ripples on the bands
        return Mix(indigo, violet, drift) * (1 - 0.5f * band) +
               Rgb{0.42f, 0.08f, 0.6f} * (0.32f * band) +
               Rgb{0.6f, 0.65f, 1.0f} * (0.9f * crest + 0.6f * highlight + fine);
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
        return Mix(Rgb{0.06f, 0.03f, 0.0f}, Rgb{0.34f, 0.26f, 0.1f}, core) * taper +
               Rgb{0.16f, 0.16f, 0.16f};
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

// The storm, added: streaks running down each quad (tv along its length). It
// fills most of the frame behind the tentacles and the tunnel's end, so it is
// a calm, deep sea green, the bundle's complement: broad soft blades over a
// dim veil that fades out towards the quad's edges (300 of them overlap, and
// a hard edge would draw their rectangles), darker than the bundle's lit
// skin everywhere.
std::vector<uint8_t> Storm() {
    return Jpeg([](float u, float v) {
        float streaks = 0, amplitude = 0.5f;
        for (int i = 0, px = 10, py = 1; i < 3; ++i, px *= 2, py *= 2, amplitude *= 0.5f)
            streaks += amplitude * ValueNoise2(u * px, v * py, px, py, 0x5707 + i);
        const float s = Smooth(0.5f, 0.56f, streaks / 0.875f);
        const float hue = ValueNoise(u * 4, v * 4, 4, 0x5710);
        const Rgb tint = Mix(Rgb{0.1f, 0.34f, 0.24f}, Rgb{0.13f, 0.26f, 0.31f}, hue);
        const float veil = Smooth(0.0f, 0.1f, u) * Smooth(1.0f, 0.9f, u) * Smooth(0.0f, 0.06f, v) *
                           Smooth(1.0f, 0.94f, v);
        return tint * (veil * (0.08f + 0.9f * s));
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
