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

std::vector<uint8_t> Light2() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        return kWhite * (Falloff(r) * 0.85f + Falloff(r * 3) * 0.6f);
    });
}

std::vector<uint8_t> Particle() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        return Rgb{1.0f, 0.75f, 0.45f} * Falloff(r * 1.15f) + kWhite * Falloff(r * 4);
    });
}

// A flare with a cross of rays; its outer rim stays pure black for the colour key.
std::vector<uint8_t> Light3() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float d1 = std::fabs(c.x - c.y) * 0.7071f, d2 = std::fabs(c.x + c.y) * 0.7071f;
        const float rays = Ray(std::fabs(c.y), std::fabs(c.x), 30) +
                           Ray(std::fabs(c.x), std::fabs(c.y), 30) +
                           0.5f * (Ray(d1, c.r * 1.3f, 40) + Ray(d2, c.r * 1.3f, 40));
        const float rim = Smooth(0.9f, 0.8f, c.box);
        return (Rgb{1.0f, 0.5f, 0.12f} * (Falloff(c.r * 1.2f) * 0.8f + rays) +
                kWhite * Falloff(c.r * 5)) *
               rim;
    });
}

std::vector<uint8_t> LensRing() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        return Rgb{0.3f, 0.7f, 1.0f} * (Falloff(std::fabs(r - 0.7f) * 8) + 0.15f * Falloff(r));
    });
}

std::vector<uint8_t> LensDisc() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        const float disc = Smooth(0.66f, 0.56f, r);
        const float edge = Falloff(std::fabs(r - 0.6f) * 14);
        return Rgb{0.6f, 1.0f, 0.4f} * (disc * (0.35f + 0.4f * r) + 0.5f * edge);
    });
}

std::vector<uint8_t> LensHalo() {
    return Jpeg([](float u, float v) {
        const float r = Centre(u, v).r;
        return Rgb{1.0f, 0.55f, 0.2f} * (0.8f * Falloff(std::fabs(r - 0.5f) * 2.2f));
    });
}

std::vector<uint8_t> LensHexagon() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        // The largest projection on the three edge normals of a flat-topped hexagon.
        const float h = std::fmax(std::fabs(c.y), std::fmax(std::fabs(0.866f * c.x + 0.5f * c.y),
                                                            std::fabs(0.866f * c.x - 0.5f * c.y)));
        const float body = Smooth(0.62f, 0.56f, h) * 0.45f;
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
        return Rgb{0.8f, 0.9f, 1.0f} * (rays + 0.7f * Falloff(c.r * 3));
    });
}

// Two thin rings with ticks on the axes between them.
std::vector<uint8_t> HudCircle() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const bool between = c.r > 0.8f && c.r < 0.93f;
        const float axis = std::fmin(std::fabs(c.x), std::fabs(c.y));
        const float ticks = between ? Falloff(axis * 60) : 0;
        const float rings =
            Falloff(std::fabs(c.r - 0.93f) * 45) + 0.7f * Falloff(std::fabs(c.r - 0.8f) * 70);
        return Rgb{0.5f, 0.9f, 1.0f} * (rings + ticks);
    });
}

// A horizontal line with a tick every tenth of its length, taller every half.
std::vector<uint8_t> HudLine() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float ends = Smooth(0.98f, 0.9f, std::fabs(c.x));
        const float line = Falloff(std::fabs(c.y) * 30);
        const float minor = Falloff(Triangle(u * 10 + 0.5f) * 10) * Falloff(std::fabs(c.y) / 0.2f);
        const float major = Falloff(Triangle(u * 2 + 0.5f) * 40) * Falloff(std::fabs(c.y) / 0.45f);
        return Rgb{0.5f, 0.9f, 1.0f} * ((line + minor + major) * ends);
    });
}

// A bright rectangular outline with a soft glow, black in the middle.
std::vector<uint8_t> FrameOutline() {
    return Jpeg([](float u, float v) {
        const float d = std::fabs(Centre(u, v).box - 0.9f);
        return Rgb{0.9f, 0.95f, 1.0f} * (Falloff(d * 30) + 0.35f * Falloff(d * 7));
    });
}

// The mirrors' frame: a broad bevelled border, black middle.
std::vector<uint8_t> FrameBorder() {
    return writers::EncodeBmp24(Paint(kSide, kSide, [](float u, float v) {
        const Centred c = Centre(u, v);
        const float band = Smooth(0.78f, 0.84f, c.box);
        const float shine = Falloff(std::fabs(c.box - 0.9f) * 12);
        const float light = 0.75f - 0.25f * (c.x + c.y) * 0.5f;
        return Mix(Rgb{0.75f, 0.55f, 0.2f}, kWhite, shine) * (band * light);
    }));
}

// The tunnel squares and rings: a bright ring inside a fainter square outline.
std::vector<uint8_t> TunnelSquare() {
    return Jpeg([](float u, float v) {
        const Centred c = Centre(u, v);
        const float ring = Falloff(std::fabs(c.r - 0.82f) * 18);
        const float square = Falloff(std::fabs(c.box - 0.95f) * 25);
        return Rgb{0.35f, 0.8f, 1.0f} * ring + Rgb{0.7f, 0.4f, 1.0f} * (0.7f * square);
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
