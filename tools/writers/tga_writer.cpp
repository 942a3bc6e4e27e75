#include "tools/writers/tga_writer.h"

#include <stdexcept>

#include "tools/writers/file_io.h"

namespace writers {
namespace {

void CheckPicture(const Picture& picture, int depth) {
    if (depth != 16 && depth != 24 && depth != 32)
        throw std::invalid_argument("TGA depth must be 16, 24 or 32");
    if (picture.width < 0 || picture.height < 0 || picture.width > 0xFFFF ||
        picture.height > 0xFFFF)
        throw std::invalid_argument("TGA sides must be 0 to 65535");
    if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
        throw std::invalid_argument("pixel count is not width x height");
}

uint8_t AlphaBits(int depth) {
    if (depth == 16)
        return 1;
    return depth == 32 ? 8 : 0;
}

uint16_t Pack1555(uint32_t p) {
    const uint32_t top = AlphaOf(p) >= 128 ? 0x8000u : 0u;
    return static_cast<uint16_t>(top | (RedOf(p) >> 3) << 10 | (GreenOf(p) >> 3) << 5 |
                                 (BlueOf(p) >> 3));
}

// Appends one pixel in the file's byte order for the given depth.
void PutPixel(uint8_t* out, uint32_t p, int depth) {
    if (depth == 16) {
        const uint16_t v = Pack1555(p);
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
        return;
    }
    out[0] = BlueOf(p);
    out[1] = GreenOf(p);
    out[2] = RedOf(p);
    if (depth == 32)
        out[3] = AlphaOf(p);
}

}  // namespace

std::vector<uint8_t> EncodeTga(const Picture& picture, int depth) {
    CheckPicture(picture, depth);
    const size_t pixelBytes = static_cast<size_t>(depth / 8);
    std::vector<uint8_t> bytes(kTgaHeaderSize + picture.pixels.size() * pixelBytes, 0);
    bytes[kTgaImageType] = 2;
    PutLe16(bytes, kTgaWidth, static_cast<uint16_t>(picture.width));
    PutLe16(bytes, kTgaHeight, static_cast<uint16_t>(picture.height));
    bytes[kTgaDepth] = static_cast<uint8_t>(depth);
    bytes[kTgaDescriptor] = AlphaBits(depth);
    size_t out = kTgaHeaderSize;
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            PutPixel(&bytes[out], picture.pixels[static_cast<size_t>(y) * picture.width + x],
                     depth);
            out += pixelBytes;
        }
    }
    return bytes;
}

std::vector<uint8_t> EncodeTga16(const Picture& picture) {
    return EncodeTga(picture, 16);
}

std::vector<uint8_t> EncodeTga32(const Picture& picture) {
    return EncodeTga(picture, 32);
}

}  // namespace writers
