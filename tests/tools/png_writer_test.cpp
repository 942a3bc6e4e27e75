// The PNG encoder read back by libpng itself: each channel lands in its own place
// (red, green, blue, alpha from 0xAARRGGBB), rows stay top first, and a picture
// whose pixel count disagrees with its size is refused rather than read past.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tools/writers/picture.h"
#include "tools/writers/png_writer.h"

namespace writers {
namespace {

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> samples;
};

Rgba DecodeWithLibpng(const std::vector<uint8_t>& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba out;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        ADD_FAILURE() << "libpng does not read the file: " << image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.samples.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.samples.data(), 0, nullptr))
        ADD_FAILURE() << "libpng stops reading: " << image.message;
    return out;
}

TEST(PngWriter, EveryChannelAndRowReadsBackInPlace) {
    Picture picture = MakePicture(3, 2);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        picture.pixels[i] = PackArgb(0x10 + n, 0x40 + n, 0x80 + n, 0xC0 + n);
    }
    const Rgba decoded = DecodeWithLibpng(EncodePngRgba(picture));
    ASSERT_EQ(decoded.width, 3);
    ASSERT_EQ(decoded.height, 2);
    ASSERT_EQ(decoded.samples.size(), 24u);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint8_t* s = &decoded.samples[i * 4];
        EXPECT_EQ(s[0], RedOf(picture.pixels[i])) << "pixel " << i;
        EXPECT_EQ(s[1], GreenOf(picture.pixels[i])) << "pixel " << i;
        EXPECT_EQ(s[2], BlueOf(picture.pixels[i])) << "pixel " << i;
        EXPECT_EQ(s[3], AlphaOf(picture.pixels[i])) << "pixel " << i;
    }
}

TEST(PngWriter, RefusesPicturesWithoutTheirPixels) {
    Picture empty;
    EXPECT_THROW(EncodePngRgba(empty), std::runtime_error);
    Picture shortOfPixels = MakePicture(4, 4);
    shortOfPixels.pixels.resize(15);
    EXPECT_THROW(EncodePngRgba(shortOfPixels), std::runtime_error);
}

}  // namespace
}  // namespace writers
