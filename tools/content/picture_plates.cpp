// The psycho scene's picture plates, added to the scene: four abstract pictures,
// bright on dark, darkening towards their edges.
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

float Vignette(float u, float v) {
    return Falloff(Length(2 * u - 1, 2 * v - 1) * 0.75f);
}

template <typename Painter>
std::vector<uint8_t> Plate(Painter painter) {
    return writers::EncodeJpeg(Paint(
        kSide, kSide, [&](float u, float v) { return painter(u, v) * (1.3f * Vignette(u, v)); }));
}

// Concentric gold rings.
std::vector<uint8_t> Rings() {
    return Plate([](float u, float v) {
        const float r = Length(u - 0.5f, v - 0.5f);
        return Rgb{1.0f, 0.75f, 0.3f} * Smooth(0.3f, 0.9f, Triangle(r * 14));
    });
}

// Glowing cell walls.
std::vector<uint8_t> Cells() {
    return Plate([](float u, float v) {
        const float d = CellDistance(u, v, 5, 0x0CE1);
        return Rgb{0.4f, 1.0f, 0.5f} * (Falloff(d * 3) * 0.3f + 1.5f * Smooth(0.2f, 0.45f, d));
    });
}

// The moire of two ring systems.
std::vector<uint8_t> Moire() {
    return Plate([](float u, float v) {
        const float a = Triangle(Length(u - 0.35f, v - 0.4f) * 16);
        const float b = Triangle(Length(u - 0.65f, v - 0.6f) * 16);
        return Rgb{1.0f, 0.4f, 0.7f} * Smooth(0.5f, 0.9f, a * b + 0.3f * (a + b) - 0.2f);
    });
}

// A grid of dots with a diagonal sweep of light.
std::vector<uint8_t> Dots() {
    return Plate([](float u, float v) {
        const float du = u * 10 - std::floor(u * 10) - 0.5f,
                    dv = v * 10 - std::floor(v * 10) - 0.5f;
        const float dot = Falloff(Length(du, dv) * 1.6f);
        const float sweep = Falloff(std::fabs(u + v - 1) * 1.5f);
        return Rgb{0.4f, 0.85f, 1.0f} * (dot * (0.4f + 1.2f * sweep));
    });
}

}  // namespace

PictureList PlatePictures() {
    return {
        {"textures/drumo.jpg", Rings},
        {"textures/oxel.jpg", Cells},
        {"textures/pelo.jpg", Moire},
        {"textures/tarvin.jpg", Dots},
    };
}

}  // namespace content
