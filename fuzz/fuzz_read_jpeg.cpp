// ReadJpeg's decoder on arbitrary bytes. Seeds: colour and greyscale files from the
// project's writer, written into the corpus folder when it is empty.
#include <cstddef>
#include <cstdint>

#include "tests/support/fuzz_seeds.h"
#include "textures/image.h"
#include "tools/writers/jpeg_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::WriteSeeds(*argc, *argv,
                     {writers::EncodeJpeg(fuzz::SeedPicture(17, 9), 75),
                      writers::EncodeJpeg(fuzz::SeedPicture(8, 8), 30),
                      writers::EncodeJpegGrey(writers::MakeAlphaMap(8, 8, 90))});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    // A failed decode may leave a large, untouched zeroed array; only a finished
    // picture is read through.
    if (SUCCEEDED(DecodeJpeg(data, size, "fuzz.jpg", &image, fuzz::kFuzzMaxPixels)))
        fuzz::TouchPixels(image.pixels, image.width, image.height);
    FreeImage(&image);
    return 0;
}
