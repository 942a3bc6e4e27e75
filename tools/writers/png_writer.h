// PNG encoder through libpng: 8-bit RGBA, no time or text chunks, so the bytes
// depend only on the picture. Errors inside the library become std::runtime_error.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/picture.h"

namespace writers {

// Four components (red, green, blue, alpha) from each 0xAARRGGBB pixel.
std::vector<uint8_t> EncodePngRgba(const Picture& picture);

}  // namespace writers
