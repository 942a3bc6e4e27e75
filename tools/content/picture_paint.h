// Painting helpers for the generated pictures. A painter is called once per pixel
// with the pixel centre in unit coordinates: u from 0 at the left edge to 1 at the
// right, v from 0 at the top edge to 1 at the bottom (the texture's tu and tv).
// Colours are linear floats, 0 to 1 per channel, clamped when stored; stored
// pictures carry alpha 0 (the show's JPEG and 24-bit readers give alpha 0 too).
// Only +, -, *, /, sqrt and floor are used, so the bytes do not depend on the
// math library's rounding of sin, exp or pow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/writers/picture.h"

namespace content {

struct Rgb {
    float r = 0, g = 0, b = 0;
};
constexpr Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
constexpr Rgb operator*(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
constexpr Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
constexpr Rgb Mix(Rgb a, Rgb b, float t) {
    return a * (1 - t) + b * t;
}

constexpr float Clamp01(float x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}
constexpr float Smooth(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}
constexpr float Square(float x) {
    return x * x;
}
// A triangle wave with period 1, 0 at whole numbers and 1 half way: a sine's
// stand-in for stripes and bands.
float Triangle(float x);
// Distance from (x, y) to the origin.
float Length(float x, float y);
// (1 - t)^4 for t in [0, 1], 0 beyond: a soft falloff for glows.
float Falloff(float t);

uint8_t ToByte(float x);
uint32_t ToPixel(Rgb c);

// Fills a width x height picture from painter(u, v) -> Rgb.
template <typename Painter>
writers::Picture Paint(int width, int height, Painter painter) {
    writers::Picture picture = writers::MakePicture(width, height);
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            picture.pixels[static_cast<size_t>(y) * width + x] = ToPixel(painter(u, v));
        }
    }
    return picture;
}

// Fills a width x height alpha map from painter(u, v) -> 0 (clear) to 1 (opaque).
template <typename Painter>
writers::AlphaMap PaintAlpha(int width, int height, Painter painter) {
    writers::AlphaMap map = writers::MakeAlphaMap(width, height);
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            map.values[static_cast<size_t>(y) * width + x] = ToByte(painter(u, v));
        }
    }
    return map;
}

}  // namespace content
