// JPEG encoders through libjpeg's compression interface (baseline, the library's
// default 2x2 chroma subsampling for colour, integer DCT, so the bytes are the
// same on every machine). Errors inside the library become std::runtime_error.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/picture.h"

namespace writers {

constexpr int kDefaultJpegQuality = 90;

// Three components (red, green, blue); the alpha byte of each pixel is ignored.
std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality = kDefaultJpegQuality);
// One component: each value is a grey level.
std::vector<uint8_t> EncodeJpegGrey(const AlphaMap& grey, int quality = kDefaultJpegQuality);

}  // namespace writers
