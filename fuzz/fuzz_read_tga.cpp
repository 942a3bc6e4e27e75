// ReadTga's decoder on arbitrary bytes. Seeds: 16- and 32-bit files from the
// project's writer, written into the corpus folder when it is empty.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_seeds.h"
#include "textures/image.h"
#include "tools/writers/tga_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const writers::Picture picture = fuzz::SeedPicture(5, 3);
    fuzz::WriteSeeds(*argc, *argv, {writers::EncodeTga16(picture), writers::EncodeTga32(picture)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    // A failed decode may leave a large, untouched zeroed array; only a finished
    // picture is read through.
    if (SUCCEEDED(DecodeTga(data, size, "fuzz.tga", &image, fuzz::kFuzzMaxPixels)))
        fuzz::TouchPixels(image.pixels, image.width, image.height);
    FreeImage(&image);
    return 0;
}
