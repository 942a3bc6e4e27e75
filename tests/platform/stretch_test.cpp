// The bilinear stretch: its rows interpolated once and mixed many times give
// the bytes the per-pixel formula gives, stretching up, down and unevenly.
#include "platform/stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lockstep_test {
namespace {

// The formula for one destination pixel, written out as a reader would.
uint32_t SampleAt(const std::vector<uint32_t>& picture, int sw, int sh, int dw, int dh, int x,
                  int y) {
    // Maps a destination index to its two source neighbours and returns the weight of the second.
    // Pixel centres are lined up by the half steps: from 8 to 32, index 5 gives 5.5 * 8 / 32 - 0.5
    // = 0.875, so neighbours 0 and 1 with weight 0.875.
    auto place = [](int i, int from, int to, int* first, int* second) {
        float f =
            (static_cast<float>(i) + 0.5f) * static_cast<float>(from) / static_cast<float>(to) -
            0.5f;
        // Index 0 of the same stretch lands at -0.375; unclamped, the cast would still give 0 but
        // the weight would be negative. At the far edge both neighbours become the last pixel.
        f = std::clamp(f, 0.0f, static_cast<float>(from - 1));
        *first = static_cast<int>(f);
        *second = std::min(*first + 1, from - 1);
        return f - static_cast<float>(*first);
    };
    int x0, x1, y0, y1;
    const float fx = place(x, sw, dw, &x0, &x1), fy = place(y, sh, dh, &y0, &y1);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto channel = [&](int cx, int cy) {
            return static_cast<float>((picture[static_cast<size_t>(cy * sw + cx)] >> shift) & 0xFF);
        };
        const float ca = channel(x0, y0), cb = channel(x1, y0);
        const float cc = channel(x0, y1), cd = channel(x1, y1);
        // Across first, then down: float rounding depends on the order, and the test compares
        // exact bytes.
        const float top = ca + (cb - ca) * fx, bottom = cc + (cd - cc) * fx;
        const float v = std::clamp(top + (bottom - top) * fy, 0.0f, 255.0f);
        // The clamp keeps the rounded value within its own eight bits; lround takes halves away
        // from zero, so 127.5 becomes 128.
        out |= static_cast<uint32_t>(std::lround(v)) << shift;
    }
    return out;
}

struct StretchCase {
    const char* name;
    int sw, sh, dw, dh;
};

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchTest, EveryPixelIsTheFormulasSample) {
    const StretchCase& c = GetParam();
    // Every channel busy, neighbours far apart, the extremes 0 and 255 present.
    std::vector<uint32_t> picture(static_cast<size_t>(c.sw * c.sh));
    // The product wraps modulo 2^32. Pixel 0 is 0 ^ 0xFF00FF00, so even the 1x1 picture holds both
    // extremes.
    for (int i = 0; i < c.sw * c.sh; ++i)
        picture[static_cast<size_t>(i)] =
            static_cast<uint32_t>(i * 2654435761u) ^ (i % 7 == 0 ? 0xFF00FF00u : 0u);
    // A stride wider than the picture, and a destination row with room after it.
    const size_t stride = static_cast<size_t>(c.sw) + 3, destStride = static_cast<size_t>(c.dw) + 5;
    // The filler after each row shows up in the result if a stretch steps by width instead of
    // stride.
    std::vector<uint32_t> padded(stride * static_cast<size_t>(c.sh), 0xDEADBEEFu);
    for (int y = 0; y < c.sh; ++y)
        std::copy_n(picture.begin() + y * c.sw, c.sw,
                    padded.begin() + static_cast<ptrdiff_t>(y * stride));
    std::vector<uint32_t> dest(destStride * static_cast<size_t>(c.dh), 0x12345678u);
    platform::StretchBilinear({padded.data(), c.sw, c.sh, stride}, dest.data(), c.dw, c.dh,
                              destStride);
    for (int y = 0; y < c.dh; ++y) {
        for (int x = 0; x < c.dw; ++x)
            ASSERT_EQ(dest[static_cast<size_t>(y) * destStride + x],
                      SampleAt(picture, c.sw, c.sh, c.dw, c.dh, x, y))
                << "at " << x << ", " << y;
        // The first spare pixel must still hold the fill value.
        EXPECT_EQ(dest[static_cast<size_t>(y) * destStride + c.dw], 0x12345678u)
            << "wrote past row " << y;
    }
}

// Down skips source pixels: columns 0 to 2 read source columns 0-1, 2-3 and 5-6, never 4.
// AcrossOnly keeps 16 rows, so its vertical weight is 0 throughout. Names become test name
// suffixes, so they must be unique.
INSTANTIATE_TEST_SUITE_P(Sizes, StretchTest,
                         ::testing::Values(StretchCase{"UpEvenly", 8, 8, 32, 32},
                                           StretchCase{"UpUnevenly", 10, 6, 64, 64},
                                           StretchCase{"Down", 37, 29, 16, 8},
                                           StretchCase{"AcrossOnly", 5, 16, 16, 16},
                                           StretchCase{"OneRowAndColumn", 1, 1, 4, 3},
                                           StretchCase{"OneWayUpOtherDown", 7, 40, 23, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockstep_test
