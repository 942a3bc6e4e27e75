// What the four image readers share: reading a whole show file into memory, the
// one-line report of bad data, the size rule and little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3dtypes.h"
#include "textures/image.h"

namespace textures_detail {

// The bytes of a show file; false (with a report) when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes);

// One report naming the file (see platform/report.h). Always returns E_FAIL.
HRESULT Refuse(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when width and height are both positive and width x height is at most
// kMaxImagePixels and maxPixels, so that every later size computed from them fits.
bool SizeAcceptable(int64_t width, int64_t height, int64_t maxPixels = kMaxImagePixels);

// Zeroed heap arrays for the records; null when the allocation fails.
uint32_t* AllocatePixels(int64_t width, int64_t height);
uint8_t* AllocateValues(int64_t width, int64_t height);

inline uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace textures_detail
