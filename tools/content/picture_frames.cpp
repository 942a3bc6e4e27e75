// Foreground frames: full-screen pictures drawn with INVSRCALPHA / SRCALPHA, so
// result = picture x (1 - a) + scene x a. Each is a HUD border around an open
// middle: its alpha map is white inside a rounded opening, black over the
// border, soft between, with opaque corner brackets inside the opening.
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

constexpr int kWidth = 640, kHeight = 480;
constexpr float kBracketInset = 14, kBracketLength = 40, kBracketHalfWidth = 1.5f;

struct FrameStyle {
    const char* name;
    float left, top, right, bottom;  // margins of the opening, screen pixels
    float radius, soft;              // corner radius and alpha ramp width, pixels
    bool brackets;
    Rgb tint, accent;
    uint32_t seed;
};

const std::vector<FrameStyle>& Styles() {
    static const std::vector<FrameStyle> styles = {
        {"fg_Blobs", 24, 60, 24, 60, 30, 18, true, {0.35f, 0.2f, 0.6f}, {0.8f, 0.6f, 1.0f}, 1},
        {"fg_nCubex", 32, 32, 32, 32, 8, 12, true, {0.45f, 0.32f, 0.12f}, {1.0f, 0.8f, 0.4f}, 2},
        {"fg_Tunnel", 60, 30, 60, 30, 150, 30, false, {0.1f, 0.3f, 0.45f}, {0.5f, 0.9f, 1.0f}, 3},
        {"fg_Tentacle", 70, 30, 20, 50, 40, 20, true, {0.45f, 0.12f, 0.25f}, {1.0f, 0.5f, 0.7f}, 4},
        {"fg_Cube", 48, 48, 48, 48, 0, 10, true, {0.2f, 0.28f, 0.4f}, {0.8f, 0.9f, 1.0f}, 5},
    };
    return styles;
}

// Signed distance in pixels from (px, py) to the opening: negative inside.
float OpeningDistance(const FrameStyle& s, float px, float py) {
    const float cx = (s.left + kWidth - s.right) / 2, cy = (s.top + kHeight - s.bottom) / 2;
    const float hx = (kWidth - s.right - s.left) / 2 - s.radius;
    const float hy = (kHeight - s.bottom - s.top) / 2 - s.radius;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float outside = Length(std::fmax(qx, 0), std::fmax(qy, 0));
    return outside + std::fmin(std::fmax(qx, qy), 0.0f) - s.radius;
}

// 1 on the L-shaped brackets just inside the opening's corners.
float Bracket(const FrameStyle& s, float px, float py) {
    if (!s.brackets)
        return 0;
    const float l = s.left + kBracketInset, r = kWidth - s.right - kBracketInset;
    const float t = s.top + kBracketInset, b = kHeight - s.bottom - kBracketInset;
    if (px < l - kBracketHalfWidth || px > r + kBracketHalfWidth || py < t - kBracketHalfWidth ||
        py > b + kBracketHalfWidth)
        return 0;
    const float ex = std::fmin(std::fabs(px - l), std::fabs(px - r));
    const float ey = std::fmin(std::fabs(py - t), std::fabs(py - b));
    const bool vertical = ex <= kBracketHalfWidth && ey <= kBracketLength;
    const bool horizontal = ey <= kBracketHalfWidth && ex <= kBracketLength;
    return vertical || horizontal ? 1 : 0;
}

float Openness(const FrameStyle& s, float px, float py) {
    return Smooth(2, -s.soft, OpeningDistance(s, px, py));
}

writers::AlphaMap FrameAlpha(const FrameStyle& s) {
    return PaintAlpha(kWidth, kHeight, [&](float u, float v) {
        const float px = u * kWidth, py = v * kHeight;
        return Openness(s, px, py) * (1 - 0.9f * Bracket(s, px, py));
    });
}

// Brushed panels over the border with grooves, a glowing rim and tick marks.
writers::Picture FramePicture(const FrameStyle& s) {
    return Paint(kWidth, kHeight, [&](float u, float v) {
        const float px = u * kWidth, py = v * kHeight;
        const float d = OpeningDistance(s, px, py);
        const float border = 1 - Openness(s, px, py);
        const float grain = TileFbm(u * 0.25f, v, 8, 4, s.seed);
        const float grooves = 0.8f + 0.2f * Triangle(py / 24);
        const bool tickRow = py > kHeight - s.bottom + 8 && py < kHeight - s.bottom + 16;
        const float ticks = tickRow && Triangle(px / 20) < 0.15f ? 1 : 0;
        const Rgb panel = s.tint * ((0.3f + 0.5f * grain) * grooves * border);
        const float rim = Falloff(std::fabs(d) / 6);
        return panel + s.accent * (0.8f * rim + Bracket(s, px, py) + 0.6f * ticks * border);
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
