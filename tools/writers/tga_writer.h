// Truevision TGA encoders, image type 2 (uncompressed true colour): an 18-byte
// header with no identification field and no colour map, then the pixels bottom
// row first, each row left to right (descriptor bit 5 clear).
//
// Header fields by byte offset (16-bit ones little-endian), for patching:
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/writers/picture.h"

namespace writers {

constexpr size_t kTgaIdLength = 0;     // 8 bits, 0
constexpr size_t kTgaColourMap = 1;    // 8 bits, 0 = none
constexpr size_t kTgaImageType = 2;    // 8 bits, 2 = uncompressed true colour
constexpr size_t kTgaWidth = 12;       // 16 bits
constexpr size_t kTgaHeight = 14;      // 16 bits
constexpr size_t kTgaDepth = 16;       // 8 bits: 16, 24 or 32
constexpr size_t kTgaDescriptor = 17;  // 8 bits: alpha bit count; bit 5 clear = bottom-up
constexpr size_t kTgaHeaderSize = 18;

// 16 bits per pixel, x1555: the little-endian word
// (alpha >= 128) << 15 | (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3).
std::vector<uint8_t> EncodeTga16(const Picture& picture);
// 32 bits per pixel: the bytes blue, green, red, alpha.
std::vector<uint8_t> EncodeTga32(const Picture& picture);
// Depth 16 or 32 as above, or 24 (blue, green, red) for files a reader should
// refuse. Throws std::invalid_argument for another depth or a side above 65535.
std::vector<uint8_t> EncodeTga(const Picture& picture, int depth);

}  // namespace writers
