// Windows bitmaps: the 14-byte file header and the 40-byte information header read
// as one 54-byte block, an optional palette right after it, rows bottom row first
// from the pixel-data offset, each row padded to a multiple of 4 bytes.
#include <cstring>
#include <vector>

#include "platform/report.h"
#include "textures/image.h"
#include "textures/reader_support.h"

using namespace textures_detail;

namespace {

constexpr size_t kHeaderSize = 54;
constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2HeaderSize = 12;
// The file header and the information header's size field.
constexpr size_t kHeaderSizeField = 18;

struct BmpHeader {
    uint16_t type;
    uint32_t dataOffset;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t coloursUsed;  // 0: the full 2^bits
};

BmpHeader ParseHeader(const uint8_t* p) {
    BmpHeader h;
    h.type = Le16(p + 0);
    h.dataOffset = Le32(p + 10);
    h.infoSize = Le32(p + 14);
    h.width = static_cast<int32_t>(Le32(p + 18));
    h.height = static_cast<int32_t>(Le32(p + 22));
    h.planes = Le16(p + 26);
    h.bitCount = Le16(p + 28);
    h.compression = Le32(p + 30);
    h.coloursUsed = Le32(p + 46);
    return h;
}

// The rules both bitmap readers share; an alpha map must have 8 bits per pixel.
HRESULT CheckHeader(const uint8_t* data, size_t size, const char* name, bool alphaMap,
                    int64_t maxPixels, BmpHeader* header) {
    // The information header's size says what every later field means, so it is
    // judged before any of them: an OS/2 header has no compression field at all.
    if (size < kHeaderSizeField)
        return Refuse(name, "shorter than a bitmap header (%zu bytes)", size);
    if (Le16(data) != kBitmapType)
        return Refuse(name, "not a bitmap (type 0x%04X)", Le16(data));
    const uint32_t infoSize = Le32(data + 14);
    if (infoSize == kOs2HeaderSize)
        return Refuse(name, "OS/2 bitmap (12-byte header) not supported, only the 40-byte one");
    if (infoSize != kInfoHeaderSize)
        return Refuse(name, "information header of %u bytes, only 40 supported", infoSize);
    if (size < kHeaderSize)
        return Refuse(name, "shorter than the 54-byte bitmap header (%zu bytes)", size);
    *header = ParseHeader(data);
    const BmpHeader& h = *header;
    if (h.compression != 0)
        return Refuse(name, "compressed bitmap (compression %u) not supported", h.compression);
    if (h.planes > 1)
        return Refuse(name, "plane count %u not supported", h.planes);
    if (alphaMap ? h.bitCount != 8
                 : h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        return Refuse(name, "%u bits per pixel not supported", h.bitCount);
    if (!SizeAcceptable(h.width, h.height, maxPixels))
        return Refuse(name, "size %d x %d refused", h.width, h.height);
    if (h.dataOffset >= size)
        return Refuse(name, "pixel data offset %u outside the file of %zu bytes", h.dataOffset,
                      size);
    return S_OK;
}

int64_t StoredRowBytes(int64_t width, int bits) {
    return (width * bits + 31) / 32 * 4;
}

// The palette entries the file holds: at most 2^bits (or the count the header
// names), and only those between the header and the pixel data, so that no pixel
// byte is taken as a colour. Indices beyond them are black.
std::vector<uint32_t> ReadPalette(const uint8_t* data, const BmpHeader& h) {
    size_t entries = size_t{1} << h.bitCount;
    if (h.coloursUsed != 0 && h.coloursUsed < entries)
        entries = h.coloursUsed;
    const size_t room = h.dataOffset > kHeaderSize ? (h.dataOffset - kHeaderSize) / 4 : 0;
    std::vector<uint32_t> palette(entries < room ? entries : room);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = Le32(data + kHeaderSize + 4 * i);
    return palette;
}

void DecodeRow(const uint8_t* row, int bits, int32_t width, const std::vector<uint32_t>& palette,
               uint32_t* out) {
    auto colour = [&](unsigned index) { return index < palette.size() ? palette[index] : 0u; };
    for (int32_t x = 0; x < width; ++x) {
        switch (bits) {
            case 24: {
                const uint8_t* p = row + 3 * x;
                out[x] =
                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                break;
            }
            case 8:
                out[x] = colour(row[x]);
                break;
            case 4:
                out[x] = colour((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
                break;
            case 1:
                out[x] = colour((row[x / 8] >> (7 - x % 8)) & 1);
                break;
        }
    }
}

}  // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, const char* name, Image* image,
                  int64_t maxPixels) {
    BmpHeader h;
    if (FAILED(CheckHeader(data, size, name, false, maxPixels, &h)))
        return E_FAIL;
    image->pixels = AllocatePixels(h.width, h.height);
    if (image->pixels == nullptr)
        return Refuse(name, "out of memory for %d x %d pixels", h.width, h.height);
    image->width = h.width;
    image->height = h.height;
    const std::vector<uint32_t> palette =
        h.bitCount == 24 ? std::vector<uint32_t>() : ReadPalette(data, h);
    const int64_t rowBytes = StoredRowBytes(h.width, h.bitCount);
    for (int64_t r = 0; r < h.height; ++r) {
        const int64_t start = h.dataOffset + r * rowBytes;
        if (start + rowBytes > static_cast<int64_t>(size))
            return Refuse(name, "ends early, in stored row %lld of %d", static_cast<long long>(r),
                          h.height);
        uint32_t* out = image->pixels + (h.height - 1 - r) * static_cast<int64_t>(h.width);
        DecodeRow(data + start, h.bitCount, h.width, palette, out);
    }
    return S_OK;
}

HRESULT DecodeBmpAlpha(const uint8_t* data, size_t size, const char* name, AlphaImage* image,
                       int64_t maxPixels) {
    BmpHeader h;
    if (FAILED(CheckHeader(data, size, name, true, maxPixels, &h)))
        return E_FAIL;
    image->values = AllocateValues(h.width, h.height);
    if (image->values == nullptr)
        return Refuse(name, "out of memory for %d x %d values", h.width, h.height);
    image->width = h.width;
    image->height = h.height;
    const int64_t rowBytes = StoredRowBytes(h.width, 8);
    for (int64_t r = 0; r < h.height; ++r) {
        const int64_t start = h.dataOffset + r * rowBytes;
        if (start + rowBytes > static_cast<int64_t>(size))
            return Refuse(name, "ends early, in stored row %lld of %d", static_cast<long long>(r),
                          h.height);
        std::memcpy(image->values + (h.height - 1 - r) * static_cast<int64_t>(h.width),
                    data + start, static_cast<size_t>(h.width));
    }
    return S_OK;
}

HRESULT ReadBmp(const char* path, Image* image) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return E_FAIL;
    return DecodeBmp(bytes.data(), bytes.size(), platform::FileSubject(path).c_str(), image);
}

HRESULT ReadBmpAlpha(const char* path, AlphaImage* image) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return E_FAIL;
    return DecodeBmpAlpha(bytes.data(), bytes.size(), platform::FileSubject(path).c_str(), image);
}
