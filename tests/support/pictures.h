// Small picture helpers shared by the texture and display tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tools/writers/picture.h"

namespace test_support {

constexpr uint32_t kRed = 0x00C02010, kGreen = 0x0010C020, kBlue = 0x002010C0, kGrey = 0x00808080;

// Four flat quadrants: red top left, green top right, blue bottom left, grey.
inline writers::Picture Quadrants(int width, int height) {
    writers::Picture p = writers::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[y * width + x] =
                x < width / 2 ? (y < height / 2 ? kRed : kBlue) : (y < height / 2 ? kGreen : kGrey);
    return p;
}

// The largest difference of the red, green and blue bytes of two words.
inline int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

}  // namespace test_support
