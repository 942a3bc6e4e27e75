// Foreground frames: full-screen pictures drawn with INVSRCALPHA / SRCALPHA, so
// result = picture x (1 - a) + scene x a. Each part has its own thin design
// around a wide open middle, so the frame accents the picture rather than
// boxing it in: a porthole rim with dots and a depth gauge (metaballs), a measuring HUD with
// brackets and ruler ticks (box lattice), a rim with cut corners and speed
// dashes (tunnel), a wavy organic rim (tentacles), and a double hairline with
// corner squares (finale). Every design keeps a thin covered strip along all
// four edges. The alpha map is 1 - cover; the picture is a dark tinted panel
// with a bright line wherever the cover changes.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/content/picture_catalog.h"
#include "tools/content/picture_noise.h"
#include "tools/content/picture_paint.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/jpeg_writer.h"

namespace content {
namespace {

constexpr float kWidth = 640, kHeight = 480;

float Frac(float x) {
    return x - std::floor(x);
}

// 1 within the given distance of a shape's inside, ramping to 0 over 1.5 pixels.
float Inside(float distance) {
    return Smooth(0.75f, -0.75f, distance);
}

// Distance from the nearest screen edge, pixels.
float EdgeDistance(float px, float py) {
    return std::fmin(std::fmin(px, kWidth - px), std::fmin(py, kHeight - py));
}

// Signed distance to a rounded rectangle inset by margin, negative inside.
float RoundedBox(float px, float py, float margin, float radius) {
    const float qx = std::fabs(px - kWidth / 2) - (kWidth / 2 - margin - radius);
    const float qy = std::fabs(py - kHeight / 2) - (kHeight / 2 - margin - radius);
    return Length(std::fmax(qx, 0), std::fmax(qy, 0)) + std::fmin(std::fmax(qx, qy), 0.0f) - radius;
}

// A depth gauge down the right edge, beside the tunnel's far end: a thin spine
// with a tick every 16 pixels, a longer one every fifth.
float DepthGauge(float px, float py) {
    constexpr float kSpine = kWidth - 22, kTop = 80, kBottom = kHeight - 80;
    const float spine =
        Inside(std::fmax(std::fabs(px - kSpine) - 0.75f,
                         std::fabs(py - (kTop + kBottom) / 2) - (kBottom - kTop) / 2));
    const float k = std::floor((py - kTop) / 16 + 0.5f);
    if (k < 0 || kTop + 16 * k > kBottom)
        return spine;
    const float length = static_cast<int>(k) % 5 == 0 ? 18.0f : 8.0f;
    const float across = std::fmax(kSpine - length - px, px - kSpine);
    const float tick = Inside(std::fmax(across, std::fabs(py - kTop - 16 * k) - 1));
    return std::fmax(spine, tick);
}

// Metaballs: a rounded porthole rim with a row of dots above and below and a
// depth gauge on the right.
float PortholeCover(float px, float py) {
    const float rim = Inside(-RoundedBox(px, py, 10, 36));
    const float dx = Frac(px / 40) * 40 - 20;
    const float dotRow = std::fmin(std::fabs(py - 22), std::fabs(py - (kHeight - 22)));
    const float dots = Inside(Length(dx, dotRow) - 3) * (px > 60 && px < kWidth - 60 ? 1 : 0);
    return std::fmax(std::fmax(rim, dots), DepthGauge(px, py));
}

// Box lattice: a straight rim, L brackets in the corners and ruler ticks along
// the left and bottom edges.
float RulerCover(float px, float py) {
    const float rim = Inside(EdgeDistance(px, py) - 8);
    const float bx = std::fmin(px, kWidth - px) - 18, by = std::fmin(py, kHeight - py) - 18;
    const bool inCorner = bx > -2 && by > -2 && bx < 56 && by < 56;
    const float bracket = inCorner ? Inside(std::fmin(bx, by) - 2) : 0;
    const float major = Frac(py / 80) < 0.5f / 80 * 3 ? 1 : 0;
    const float tickY =
        Inside(std::fabs(Frac(py / 16) * 16 - 8) - 1) * Inside(px - (major > 0 ? 22 : 15));
    const float tickX = Inside(std::fabs(Frac(px / 16) * 16 - 8) - 1) *
                        Inside((kHeight - py) - (Frac(px / 80) < 0.2f ? 22 : 15));
    return std::fmax(std::fmax(rim, bracket), std::fmax(tickY, tickX));
}

// Tunnel: a rim whose corners are cut off diagonally, and dashes running in
// from the left and right edges at mid height like speed lines.
float CutCornerCover(float px, float py) {
    const float rim = Inside(EdgeDistance(px, py) - 9);
    const float cx = std::fmin(px, kWidth - px), cy = std::fmin(py, kHeight - py);
    const float corner = Inside((cx + cy - 56) * 0.7071f);
    const float lane = std::fabs(py - kHeight / 2);
    const float dashes = (Frac(std::fmin(px, kWidth - px) / 18) < 0.55f ? 1 : 0) *
                         Inside(std::fabs(lane - 14) - 1.5f) * Inside(cx - 70);
    return std::fmax(std::fmax(rim, corner), dashes);
}

// Tentacles: a rim whose inner edge swells and narrows in slow waves.
float WavyCover(float px, float py) {
    const float along = (px + py) / 160;
    const float width =
        8 + 14 * Smooth(0, 1, Triangle(along)) * Smooth(0, 1, Triangle(along * 0.37f));
    return Inside(EdgeDistance(px, py) - width);
}

// Finale: an outer rim, a hairline a little inside it, and small squares at
// the hairline's corners.
float DoubleLineCover(float px, float py) {
    const float d = EdgeDistance(px, py);
    const float rim = Inside(d - 8);
    const float hairline = Inside(std::fabs(d - 17) - 1);
    const float sx = std::fabs(std::fmin(px, kWidth - px) - 17);
    const float sy = std::fabs(std::fmin(py, kHeight - py) - 17);
    const float square = Inside(std::fmax(sx, sy) - 6);
    return std::fmax(std::fmax(rim, hairline), square);
}

// A soft darkening towards the corners, 0 over the middle of the screen and
// at most kVignette in the corners: it holds the eye on the middle, where the
// box lattice's flights head, without covering anything (the alpha stays
// above a half).
constexpr float kVignette = 0.4f;
float CornerVignette(float px, float py) {
    const float r = Length(px / kWidth * 2 - 1, py / kHeight * 2 - 1) * 0.7071f;
    return kVignette * Smooth(0.5f, 1.0f, r);
}

float NoVeil(float, float) {
    return 0;
}

struct FrameStyle {
    const char* name;
    float (*cover)(float px, float py);
    Rgb tint, accent;
    uint32_t seed;
    // A partial darkening laid over the open middle (0: none).
    float (*veil)(float px, float py) = NoVeil;
};

const std::vector<FrameStyle>& Styles() {
    static const std::vector<FrameStyle> styles = {
        {"fg_Blobs", PortholeCover, {0.1f, 0.13f, 0.28f}, {1.0f, 0.8f, 0.45f}, 1},
        {"fg_nCubex", RulerCover, {0.22f, 0.26f, 0.3f}, {0.7f, 0.9f, 1.0f}, 2, CornerVignette},
        {"fg_Tunnel", CutCornerCover, {0.08f, 0.26f, 0.36f}, {0.45f, 0.95f, 1.0f}, 3},
        {"fg_Tentacle", WavyCover, {0.4f, 0.1f, 0.24f}, {1.0f, 0.55f, 0.7f}, 4},
        {"fg_Cube", DoubleLineCover, {0.2f, 0.26f, 0.38f}, {0.85f, 0.92f, 1.0f}, 5},
    };
    return styles;
}

writers::AlphaMap FrameAlpha(const FrameStyle& s) {
    return PaintAlpha(static_cast<int>(kWidth), static_cast<int>(kHeight), [&](float u, float v) {
        const float px = u * kWidth, py = v * kHeight;
        return (1 - s.cover(px, py)) * (1 - s.veil(px, py));
    });
}

// A dark brushed panel in the frame's tint, with a bright line wherever the
// cover changes: the shapes' outlines glow against the scene.
writers::Picture FramePicture(const FrameStyle& s) {
    return Paint(static_cast<int>(kWidth), static_cast<int>(kHeight), [&](float u, float v) {
        const float px = u * kWidth, py = v * kHeight;
        const float gx = s.cover(px + 1.5f, py) - s.cover(px - 1.5f, py);
        const float gy = s.cover(px, py + 1.5f) - s.cover(px, py - 1.5f);
        const float outline = Clamp01(std::fabs(gx) + std::fabs(gy));
        const float grain = TileFbm(u * 0.25f, v, 8, 4, s.seed);
        // Under the veil alone the picture is black: the scene only darkens.
        const float panel = s.veil(px, py) > 0 ? s.cover(px, py) : 1.0f;
        return s.tint * ((0.45f + 0.45f * grain) * panel) + s.accent * outline;
    });
}

}  // namespace

PictureList FramePictures() {
    PictureList list;
    for (const FrameStyle& s : Styles()) {
        const std::string base = std::string("textures/") + s.name;
        list.push_back({base + ".jpg", [&s] { return writers::EncodeJpeg(FramePicture(s)); }});
        list.push_back(
            {base + "_alpha.bmp", [&s] { return writers::EncodeBmpAlpha(FrameAlpha(s)); }});
    }
    return list;
}

}  // namespace content
