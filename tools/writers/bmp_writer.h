// Windows bitmap encoders: the 14-byte file header and 40-byte information header
// (54 bytes), an optional palette of 2^bits four-byte entries, then the rows bottom
// row first, each padded with zeros to a multiple of 4 bytes. Uncompressed only.
//
// Header fields by byte offset (all little-endian), for patching encoded bytes
// with PutLe16/PutLe32 from file_io.h when a test needs a malformed file:
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/writers/picture.h"

namespace writers {

constexpr size_t kBmpType = 0;          // 16 bits, "BM" = 0x4D42
constexpr size_t kBmpFileSize = 2;      // 32 bits, whole file
constexpr size_t kBmpDataOffset = 10;   // 32 bits, start of the rows
constexpr size_t kBmpInfoSize = 14;     // 32 bits, 40
constexpr size_t kBmpWidth = 18;        // 32 bits, signed
constexpr size_t kBmpHeight = 22;       // 32 bits, signed, positive = bottom-up
constexpr size_t kBmpPlanes = 26;       // 16 bits, 1
constexpr size_t kBmpBitCount = 28;     // 16 bits, 1, 4, 8 or 24
constexpr size_t kBmpCompression = 30;  // 32 bits, 0 = uncompressed
constexpr size_t kBmpImageSize = 34;    // 32 bits, bytes of row data
constexpr size_t kBmpColoursUsed = 46;  // 32 bits, palette entries
constexpr size_t kBmpHeaderSize = 54;   // the palette (if any) starts here
constexpr uint16_t kBmpMagic = 0x4D42;

// Bytes of one stored row: width x bits rounded up to a multiple of 4 bytes.
size_t BmpRowBytes(int width, int bitsPerPixel);

// 24 bits per pixel: blue, green, red per pixel; the alpha byte is not stored.
std::vector<uint8_t> EncodeBmp24(const Picture& picture);

// Indexed bitmap of 1, 4 or 8 bits per pixel. palette holds at most 2^bits words
// 0xAARRGGBB, each stored as the bytes blue, green, red, AA (the "reserved" byte,
// which a reader puts in alpha); missing entries are written as zero. indices are
// width x height palette indices, top row first; 1 and 4 bits pack the leftmost
// pixel in the most significant bits. Throws std::invalid_argument for a bad bit
// count, a palette or index count that does not fit, or an index beyond 2^bits.
std::vector<uint8_t> EncodeBmpIndexed(int width, int height, int bitsPerPixel,
                                      const std::vector<uint32_t>& palette,
                                      const std::vector<uint8_t>& indices);

// The grey ramp palette: entry i is (i, i, i) with reserved byte 0.
std::vector<uint32_t> GreyRampPalette();

// An 8-bit alpha map: the grey ramp palette, each value its own index.
std::vector<uint8_t> EncodeBmpAlpha(const AlphaMap& map);

}  // namespace writers
