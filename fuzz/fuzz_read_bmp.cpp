// ReadBmp's decoder on arbitrary bytes. Seeds: small 1-, 4-, 8- and 24-bit bitmaps
// from the project's writer, written into the corpus folder when it is empty.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_seeds.h"
#include "textures/image.h"
#include "tools/writers/bmp_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const writers::Picture picture = fuzz::SeedPicture(5, 3);
    fuzz::WriteSeeds(
        *argc, *argv,
        {writers::EncodeBmp24(picture),
         writers::EncodeBmpIndexed(9, 2, 1, {0xFF000000, 0x00FFFFFF}, fuzz::SeedIndices(9, 2, 2)),
         writers::EncodeBmpIndexed(5, 3, 4, fuzz::SeedPalette(16), fuzz::SeedIndices(5, 3, 16)),
         writers::EncodeBmpIndexed(3, 3, 8, fuzz::SeedPalette(256), fuzz::SeedIndices(3, 3, 256))});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    // A failed decode may leave a large, untouched zeroed array; only a finished
    // picture is read through.
    if (SUCCEEDED(DecodeBmp(data, size, "fuzz.bmp", &image, fuzz::kFuzzMaxPixels)))
        fuzz::TouchPixels(image.pixels, image.width, image.height);
    FreeImage(&image);
    return 0;
}
