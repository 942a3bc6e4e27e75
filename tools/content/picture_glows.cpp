// Additive sprites: glows, flares, lens sprites, the HUD rings and lines and the
// bright frames. Everything is drawn with ONE or SRCALPHA/ONE, so black is
// invisible; each design fades to black well inside its edges.
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/content/picture_catalog.h"
#include "tools/content/picture_paint.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/jpeg_writer.h"

namespace content {
namespace {

constexpr int kSide = 256;
const Rgb kWhite{1, 1, 1};

// Centred coordinates: -1 at the left and top edges, +1 at the right and bottom.
struct Centred {
    float x, y, r, box;  // box: the square "radius" max(|x|, |y|)
};
Centred Centre(float u, float v) {
    const float x = 2 * u - 1, y = 2 * v - 1;
    return {x, y, Length(x, y), std::fmax(std::fabs(x), std::fabs(y))};
}

// A thin ray: across is the distance from its axis, along the distance from the centre.
float Ray(float across, float along, float thinness) {
    return Falloff(across * thinness) * Falloff(along);
}

template <typename Painter>
std::vector<uint8_t> Jpeg(Painter painter) {
    return writers::EncodeJpeg(Paint(kSide, kSide, painter));
}

// The lattices' and the lights' sprite: a soft violet glow with no rim, a
// small white core and a pink-violet skirt that stays bright out to two thirds
// of the radius and fades to black at 0.88 of it. Most of the opening
// lattice's thousand sprites are only a few pixels wide, and their pixels
// sample the sprite away from its core: the skirt lights each of them, so the
// lattice's volume glows around the swelling blobs. The skirt is deeper in
// colour than the body, so where many sprites pile up they add to a pink and
// violet glow rather than to white; the whole sprite adds about as much light
// as a plain glow, and it ends well inside the quad, so even the huge sprites
// of the lattice passing the camera leave dark gaps between them (the box
// lattice, the tunnel and the psycho lights pile them up too).
std::vector<uint8_t> Light2() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        const float body = Clamp01(1 - r / 0.88f);
        const float skirt = body * Smooth(0.3f, 0.75f, r);
        return Rgb{0.55f, 0.3f, 1.0f} * (0.5f * body) + Rgb{0.6f, 0.3f, 1.0f} * (0.75f * skirt) +
               Rgb{0.8f, 0.85f, 1.0f} * (0.08f * Falloff(r * 1.6f)) +
               kWhite * (0.3f * Falloff(r * 4));
    });
}

std::vector<uint8_t> Particle() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        // A full warm body out to most of the sprite, so a spark reads as a
        // spark at the size the parts draw it, and a small white core.
        return Rgb{1.0f, 0.75f, 0.45f} * (1.3f * Square(Clamp01(1 - r * 1.08f))) +
               kWhite * Falloff(r * 2.5f);
    });
}

// The comet's flare, 160 of them along eight trails behind the cube's
// corners, each a step behind the last: a small white-hot core in a tight
// cyan glow with thin rays, so the trail reads as a string of separate bright
// points rather than a smear, in a hue that neither the gold cubes nor the
// violet surface carry; the outer rim stays pure black for the colour key.
std::vector<uint8_t> Light3() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float d1 = std::fabs(c.x - c.y) * 0.7071f, d2 = std::fabs(c.x + c.y) * 0.7071f;
        const float rays = Ray(std::fabs(c.y), std::fabs(c.x), 30) +
                           Ray(std::fabs(c.x), std::fabs(c.y), 30) +
                           0.5f * (Ray(d1, c.r * 1.3f, 40) + Ray(d2, c.r * 1.3f, 40));
        const float rim = Smooth(0.9f, 0.8f, c.box);
        return (Rgb{0.2f, 0.9f, 1.0f} * (1.4f * Square(Clamp01(1 - c.r * 2.2f)) + 0.7f * rays) +
                kWhite * (1.3f * Falloff(c.r * 4.5f))) *
               rim;
    });
}

std::vector<uint8_t> LensRing() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        return Rgb{0.3f, 0.7f, 1.0f} *
               (1.4f * Falloff(std::fabs(r - 0.7f) * 5) + 0.35f * Smooth(0.95f, 0.6f, r));
    });
}

std::vector<uint8_t> LensDisc() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        const float disc = Smooth(0.66f, 0.56f, r);
        const float edge = Falloff(std::fabs(r - 0.6f) * 14);
        return Rgb{0.6f, 1.0f, 0.4f} * (disc * (0.55f + 0.5f * r) + 0.8f * edge);
    });
}

std::vector<uint8_t> LensHalo() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        return Rgb{1.0f, 0.55f, 0.2f} * (1.2f * Falloff(std::fabs(r - 0.55f) * 2.2f));
    });
}

std::vector<uint8_t> LensHexagon() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        // The largest projection on the three edge normals of a flat-topped hexagon.
        const float h = std::fmax(std::fabs(c.y), std::fmax(std::fabs(0.866f * c.x + 0.5f * c.y),
                                                            std::fabs(0.866f * c.x - 0.5f * c.y)));
        const float body = Smooth(0.62f, 0.56f, h) * 0.7f;
        const float edge = Falloff(std::fabs(h - 0.59f) * 25);
        return Rgb{0.65f, 0.35f, 1.0f} * (body + edge);
    });
}

std::vector<uint8_t> LensStar() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float d1 = std::fabs(c.x - c.y) * 0.7071f, d2 = std::fabs(c.x + c.y) * 0.7071f;
        const float rays = Ray(std::fabs(c.y), std::fabs(c.x) * 1.05f, 50) +
                           Ray(std::fabs(c.x), std::fabs(c.y) * 1.05f, 50) +
                           0.6f * (Ray(d1, c.r * 1.6f, 60) + Ray(d2, c.r * 1.6f, 60));
        return Rgb{0.8f, 0.9f, 1.0f} * (1.3f * rays + Falloff(c.r * 1.8f));
    });
}

// Two broad rings with ticks on the axes between them, bright and bold enough
// to read over the pale room at the HUD's alpha of at most 150.
std::vector<uint8_t> HudCircle() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const bool between = c.r > 0.78f && c.r < 0.93f;
        const float axis = std::fmin(std::fabs(c.x), std::fabs(c.y));
        const float ticks = between ? Falloff(axis * 16) : 0;
        const float rings = 1.4f * Falloff(std::fabs(c.r - 0.91f) * 13) +
                            1.2f * Falloff(std::fabs(c.r - 0.78f) * 20) +
                            0.35f * Falloff(std::fabs(c.r - 0.85f) * 8);
        return Rgb{0.55f, 0.95f, 1.0f} * (rings + 1.3f * ticks) +
               kWhite * (0.7f * Falloff(std::fabs(c.r - 0.91f) * 30));
    });
}

// A horizontal line with a tick every tenth of its length, taller every half.
std::vector<uint8_t> HudLine() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float ends = Smooth(0.98f, 0.9f, std::fabs(c.x));
        const float line = 1.4f * Falloff(std::fabs(c.y) * 8) + 0.6f * Falloff(std::fabs(c.y) * 24);
        const float minor = Falloff(Triangle(u * 10 + 0.5f) * 6) * Falloff(std::fabs(c.y) / 0.25f);
        const float major = Falloff(Triangle(u * 2 + 0.5f) * 25) * Falloff(std::fabs(c.y) / 0.5f);
        return Rgb{0.55f, 0.95f, 1.0f} * ((line + 1.3f * minor + 1.3f * major) * ends);
    });
}

// A bright rectangular outline with a soft glow, black in the middle.
std::vector<uint8_t> FrameOutline() {
    return Jpeg([](float u, float v) {
        const float d = std::fabs(Centre(u, v).box - 0.9f);
        return Rgb{0.9f, 0.95f, 1.0f} * (Falloff(d * 30) + 0.35f * Falloff(d * 7));
    });
}

// The mirrors' frame, added over each panel's darkened glass (the glass is
// the middle 0.8 of the square). A gold bevel with a bright lip, and inside it
// silvered glass: a cool sheen bright at the top and falling away downwards,
// two crisp diagonal glints and a thin lit inner edge, so the panel reads as
// a mirror even where its reflection is empty; the reflected balls are added
// on top of the sheen.
std::vector<uint8_t> FrameBorder() {
    return writers::EncodeBmp24(Paint(kSide, kSide, [](float u, float v) {
        const Centred c = Centre(u, v);
        const float band = Smooth(0.8f, 0.83f, c.box);
        const float lip = Falloff(std::fabs(c.box - 0.9f) * 14);
        const float light = 0.8f - 0.3f * (c.x + c.y) * 0.5f;
        const float edge = Falloff(std::fabs(c.box - 0.79f) * 60);
        const float diagonal = c.x + c.y;
        const float glints = Falloff(std::fabs(diagonal + 0.45f) * 14) +
                             0.6f * Falloff(std::fabs(diagonal + 0.2f) * 30);
        const float sheen = 0.28f + 0.36f * Smooth(0.8f, -0.8f, c.y);
        const Rgb glass = Rgb{0.45f, 0.6f, 0.85f} * (sheen + 0.6f * glints) +
                          Rgb{0.9f, 0.95f, 1.0f} * (0.5f * edge);
        return Mix(Rgb{0.75f, 0.5f, 0.15f}, kWhite, lip) * (band * light) + glass * (1 - band);
    }));
}

// The tunnel squares, added at a fifth of their strength behind the metaballs
// (and swinging in at the end of the psycho part). The squares are larger than
// the screen: the near ones show only their middle, the far ones their whole
// face. So the texture is a calm face, teal-blue in the middle and indigo
// towards the edge (seven of them stack to a ground around luma 50, dark but
// never black), framed by a crisp double outline with bright corner studs, so
// each turning square reads as a square; inside, rings that keep their place
// as the square turns (their dashes show the turn) and a soft blue light at
// the centre, so the far end of the tunnel glows behind the balls.
std::vector<uint8_t> TunnelSquare() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float face = Smooth(0.98f, 0.93f, c.box);
        const float outline =
            Falloff(std::fabs(c.box - 0.92f) * 40) + 0.6f * Falloff(std::fabs(c.box - 0.85f) * 60);
        const float corner = Falloff(Length(std::fabs(c.x) - 0.92f, std::fabs(c.y) - 0.92f) * 16);
        const float rings = Falloff(std::fabs(Triangle(c.r * 10) - 0.5f) * 2 * 5) *
                            Smooth(0.15f, 0.3f, c.r) * Smooth(0.8f, 0.7f, c.r);
        const float dashes =
            Smooth(0.2f, 0.3f, Triangle((c.x + c.y > 0 ? c.x : c.y) * 6 + c.r * 3));
        const float far = Falloff(c.r * 1.6f);
        // One bright teal sector per square: the seven turn at different
        // speeds, so the light wanders round the tunnel and the ground changes
        // from second to second.
        const float sector = Smooth(0.35f, 0.85f, c.x / std::fmax(c.r, 1e-3f));
        const Rgb ground =
            Mix(Mix(Rgb{0.07f, 0.24f, 0.46f}, Rgb{0.17f, 0.18f, 0.56f}, Smooth(0.2f, 0.8f, c.box)),
                Rgb{0.04f, 0.42f, 0.5f}, 0.8f * sector);
        return ground * face + Rgb{0.4f, 0.9f, 1.0f} * outline + kWhite * corner +
               Rgb{0.6f, 0.75f, 1.0f} * (rings * (0.3f + 0.7f * dashes)) +
               Rgb{0.2f, 0.35f, 0.9f} * (0.3f * far);
    });
}

}  // namespace

PictureList GlowPictures() {
    return {
        {"textures/light2.jpg", Light2},       {"textures/part.jpg", Particle},
        {"textures/light3.jpg", Light3},       {"lens/lens01.jpg", LensRing},
        {"lens/lens02.jpg", LensDisc},         {"lens/lens03.jpg", LensHalo},
        {"lens/lens04.jpg", LensHexagon},      {"lens/lens05.jpg", LensStar},
        {"textures/circle.jpg", HudCircle},    {"textures/line.jpg", HudLine},
        {"textures/ramka.jpg", FrameOutline},  {"textures/ramka.bmp", FrameBorder},
        {"textures/nopee1.jpg", TunnelSquare},
    };
}

}  // namespace content
