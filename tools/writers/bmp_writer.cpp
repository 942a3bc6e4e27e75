#include "tools/writers/bmp_writer.h"

#include <stdexcept>

#include "tools/writers/file_io.h"

namespace writers {
namespace {

// 2835 pixels per metre is 72 dots per inch, the usual value of painting programs.
constexpr uint32_t kPixelsPerMetre = 2835;

size_t PixelCount(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

void CheckSides(int width, int height) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("bitmap sides must not be negative");
}

// The headers for rows of the given bit count after paletteEntries palette words.
std::vector<uint8_t> BmpHeaders(int width, int height, int bits, size_t paletteEntries) {
    const size_t dataOffset = kBmpHeaderSize + 4 * paletteEntries;
    const size_t imageSize = BmpRowBytes(width, bits) * static_cast<size_t>(height);
    std::vector<uint8_t> bytes(dataOffset + imageSize, 0);
    PutLe16(bytes, kBmpType, kBmpMagic);
    PutLe32(bytes, kBmpFileSize, static_cast<uint32_t>(bytes.size()));
    PutLe32(bytes, kBmpDataOffset, static_cast<uint32_t>(dataOffset));
    PutLe32(bytes, kBmpInfoSize, 40);
    PutLe32(bytes, kBmpWidth, static_cast<uint32_t>(width));
    PutLe32(bytes, kBmpHeight, static_cast<uint32_t>(height));
    PutLe16(bytes, kBmpPlanes, 1);
    PutLe16(bytes, kBmpBitCount, static_cast<uint16_t>(bits));
    PutLe32(bytes, kBmpCompression, 0);
    PutLe32(bytes, kBmpImageSize, static_cast<uint32_t>(imageSize));
    PutLe32(bytes, 38, kPixelsPerMetre);
    PutLe32(bytes, 42, kPixelsPerMetre);
    PutLe32(bytes, kBmpColoursUsed, static_cast<uint32_t>(paletteEntries));
    return bytes;
}

// Where stored row r of the file begins; stored row 0 is the picture's bottom row.
size_t StoredRowStart(const std::vector<uint8_t>& bytes, int width, int height, int bits, int y) {
    const size_t first = GetLe32(bytes, kBmpDataOffset);
    return first + BmpRowBytes(width, bits) * static_cast<size_t>(height - 1 - y);
}

void WritePalette(std::vector<uint8_t>& bytes, const std::vector<uint32_t>& palette) {
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t p = palette[i];
        uint8_t* entry = &bytes[kBmpHeaderSize + 4 * i];
        entry[0] = BlueOf(p);
        entry[1] = GreenOf(p);
        entry[2] = RedOf(p);
        entry[3] = AlphaOf(p);
    }
}

void CheckIndexed(int width, int height, int bits, const std::vector<uint32_t>& palette,
                  const std::vector<uint8_t>& indices) {
    CheckSides(width, height);
    if (bits != 1 && bits != 4 && bits != 8)
        throw std::invalid_argument("indexed bitmaps have 1, 4 or 8 bits per pixel");
    const size_t entries = size_t{1} << bits;
    if (palette.size() > entries)
        throw std::invalid_argument("palette longer than 2^bits");
    if (indices.size() != PixelCount(width, height))
        throw std::invalid_argument("index count is not width x height");
    for (uint8_t index : indices)
        if (index >= entries)
            throw std::invalid_argument("palette index beyond 2^bits");
}

// Packs one row of indices, leftmost pixel in the most significant bits.
void PackIndexRow(uint8_t* row, const uint8_t* indices, int width, int bits) {
    const int perByte = 8 / bits;
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (x % perByte + 1);
        row[x / perByte] |= static_cast<uint8_t>(indices[x] << shift);
    }
}

}  // namespace

size_t BmpRowBytes(int width, int bitsPerPixel) {
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel);
    return (bits + 31) / 32 * 4;
}

std::vector<uint8_t> EncodeBmp24(const Picture& picture) {
    CheckSides(picture.width, picture.height);
    if (picture.pixels.size() != PixelCount(picture.width, picture.height))
        throw std::invalid_argument("pixel count is not width x height");
    std::vector<uint8_t> bytes = BmpHeaders(picture.width, picture.height, 24, 0);
    if (picture.width == 0)
        return bytes;
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = &bytes[StoredRowStart(bytes, picture.width, picture.height, 24, y)];
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            row[3 * x] = BlueOf(p);
            row[3 * x + 1] = GreenOf(p);
            row[3 * x + 2] = RedOf(p);
        }
    }
    return bytes;
}

std::vector<uint8_t> EncodeBmpIndexed(int width, int height, int bitsPerPixel,
                                      const std::vector<uint32_t>& palette,
                                      const std::vector<uint8_t>& indices) {
    CheckIndexed(width, height, bitsPerPixel, palette, indices);
    const size_t entries = size_t{1} << bitsPerPixel;
    std::vector<uint8_t> bytes = BmpHeaders(width, height, bitsPerPixel, entries);
    WritePalette(bytes, palette);
    if (width == 0)
        return bytes;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &bytes[StoredRowStart(bytes, width, height, bitsPerPixel, y)];
        PackIndexRow(row, &indices[static_cast<size_t>(y) * width], width, bitsPerPixel);
    }
    return bytes;
}

std::vector<uint32_t> GreyRampPalette() {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = PackArgb(0, i, i, i);
    return palette;
}

std::vector<uint8_t> EncodeBmpAlpha(const AlphaMap& map) {
    return EncodeBmpIndexed(map.width, map.height, 8, GreyRampPalette(), map.values);
}

}  // namespace writers
