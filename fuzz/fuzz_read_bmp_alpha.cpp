// ReadBmpAlpha's decoder on arbitrary bytes. Seeds: 8-bit alpha maps from the
// project's writer, written into the corpus folder when it is empty.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_seeds.h"
#include "textures/image.h"
#include "tools/writers/bmp_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    writers::AlphaMap ramp = writers::MakeAlphaMap(7, 3);
    for (size_t i = 0; i < ramp.values.size(); ++i)
        ramp.values[i] = static_cast<uint8_t>(i * 37);
    fuzz::WriteSeeds(
        *argc, *argv,
        {writers::EncodeBmpAlpha(ramp), writers::EncodeBmpAlpha(writers::MakeAlphaMap(4, 4, 255))});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AlphaImage image;
    // A failed decode may leave a large, untouched zeroed array; only a finished
    // picture is read through.
    if (SUCCEEDED(DecodeBmpAlpha(data, size, "fuzz_alpha.bmp", &image, fuzz::kFuzzMaxPixels)))
        fuzz::TouchValues(image.values, image.width, image.height);
    FreeImage(&image);
    return 0;
}
