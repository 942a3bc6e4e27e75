// Truevision TGA, image type 2 only: an 18-byte header, then the pixels bottom row
// first, each row left to right. The identification field, the colour-map fields and
// the descriptor are not consulted: the pixels start right after the header.
#include <vector>

#include "platform/report.h"
#include "textures/image.h"
#include "textures/reader_support.h"

using namespace textures_detail;

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTrueColour = 2;

// x-5-5-5: each channel fills the top five bits of its byte; the top bit is dropped.
uint32_t Expand555(uint16_t v) {
    const uint32_t red = (v >> 10) & 31, green = (v >> 5) & 31, blue = v & 31;
    return (red * 8) << 16 | (green * 8) << 8 | blue * 8;
}

}  // namespace

HRESULT DecodeTga(const uint8_t* data, size_t size, const char* name, Image* image,
                  int64_t maxPixels) {
    if (size < kHeaderSize)
        return Refuse(name, "shorter than the 18-byte TGA header (%zu bytes)", size);
    if (data[2] != kTrueColour)
        return Refuse(name, "TGA image type %u not supported (only 2)", data[2]);
    const int32_t width = Le16(data + 12), height = Le16(data + 14);
    const int depth = data[16];
    if (depth != 16 && depth != 32)
        return Refuse(name, "TGA depth %d not supported (only 16 and 32)", depth);
    if (!SizeAcceptable(width, height, maxPixels))
        return Refuse(name, "size %d x %d refused", width, height);
    image->pixels = AllocatePixels(width, height);
    if (image->pixels == nullptr)
        return Refuse(name, "out of memory for %d x %d pixels", width, height);
    image->width = width;
    image->height = height;

    const size_t pixelBytes = static_cast<size_t>(depth / 8);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t present = (size - kHeaderSize) / pixelBytes;
    const uint8_t* p = data + kHeaderSize;
    for (size_t i = 0; i < count && i < present; ++i, p += pixelBytes) {
        const size_t row = static_cast<size_t>(height) - 1 - i / static_cast<size_t>(width);
        const size_t column = i % static_cast<size_t>(width);
        image->pixels[row * static_cast<size_t>(width) + column] =
            depth == 16 ? Expand555(Le16(p)) : Le32(p);
    }
    if (present < count)
        return Refuse(name, "ends early after %zu of %zu pixels", present, count);
    return S_OK;
}

HRESULT ReadTga(const char* path, Image* image) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return E_FAIL;
    return DecodeTga(bytes.data(), bytes.size(), platform::FileSubject(path).c_str(), image);
}
