// In-memory pictures the content generator and the tests build before encoding.
//
// Conventions:
// - A pixel is a 32-bit word 0xAARRGGBB: blue in the low byte, then green, red,
//   alpha in the high byte (the show's image words).
// - Rows are stored top row first, pixels left to right; index = y * width + x.
// - An AlphaMap holds one byte per pixel in the same order (0 clear, 255 opaque).
#pragma once

#include <cstdint>
#include <vector>

namespace writers {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct AlphaMap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;
};

// A width x height picture with every pixel set to fill.
Picture MakePicture(int width, int height, uint32_t fill = 0);
// A width x height map with every value set to fill.
AlphaMap MakeAlphaMap(int width, int height, uint8_t fill = 0);

// Channel helpers for 0xAARRGGBB words.
constexpr uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
constexpr uint8_t AlphaOf(uint32_t p) {
    return static_cast<uint8_t>(p >> 24);
}
constexpr uint8_t RedOf(uint32_t p) {
    return static_cast<uint8_t>(p >> 16);
}
constexpr uint8_t GreenOf(uint32_t p) {
    return static_cast<uint8_t>(p >> 8);
}
constexpr uint8_t BlueOf(uint32_t p) {
    return static_cast<uint8_t>(p);
}

}  // namespace writers
