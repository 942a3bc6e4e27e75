#include "tools/writers/picture.h"

#include <cassert>
#include <cstddef>

namespace writers {

Picture MakePicture(int width, int height, uint32_t fill) {
    assert(width >= 0 && height >= 0 && "picture sides must not be negative");
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return picture;
}

AlphaMap MakeAlphaMap(int width, int height, uint8_t fill) {
    assert(width >= 0 && height >= 0 && "alpha map sides must not be negative");
    AlphaMap map;
    map.width = width;
    map.height = height;
    map.values.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return map;
}

}  // namespace writers
