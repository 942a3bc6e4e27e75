// The bilinear stretch behind a stretching Blt: a picture of 0xAARRGGBB words
// sampled at the centres of the destination's pixels, as display hardware
// filters a stretched blit. Each channel is interpolated in float along x
// within a source row, then along y between two such rows, clamped to 0..255
// and rounded half up; the result does not depend on how the work is split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The two source texels a destination column (or row) falls between and the
// weight of the second one.
struct StretchTap {
    int first = 0;
    int second = 0;
    float weight = 0;
};

// Taps for stretching `from` texels over `to` pixels.
std::vector<StretchTap> StretchTaps(int from, int to);

// A source picture read row by row; `stride` words apart.
struct StretchSource {
    const uint32_t* words = nullptr;
    int width = 0;
    int height = 0;
    size_t stride = 0;
};

// Fills `dest`, `width` x `height` words `stride` apart, with the source
// stretched over it.
void StretchBilinear(const StretchSource& source, uint32_t* dest, int width, int height,
                     size_t stride);

}  // namespace platform
