#include "tools/writers/jpeg_writer.h"

#include <stdexcept>
#include <string>

#include "tools/writers/jpeg_codec.h"

namespace writers {
namespace {

void CheckQuality(int quality) {
    if (quality < 1 || quality > 100)
        throw std::invalid_argument("JPEG quality must be 1 to 100");
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& samples, int width, int height,
                              int components, int quality) {
    CheckQuality(quality);
    std::vector<uint8_t> out;
    std::string message;
    if (!CompressJpeg(samples.data(), width, height, components, quality, &out, &message))
        throw std::runtime_error("JPEG encoding failed: " + message);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality) {
    if (picture.width < 0 || picture.height < 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
        throw std::invalid_argument("pixel count is not width x height");
    std::vector<uint8_t> samples(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        samples[3 * i] = RedOf(picture.pixels[i]);
        samples[3 * i + 1] = GreenOf(picture.pixels[i]);
        samples[3 * i + 2] = BlueOf(picture.pixels[i]);
    }
    return Compress(samples, picture.width, picture.height, 3, quality);
}

std::vector<uint8_t> EncodeJpegGrey(const AlphaMap& grey, int quality) {
    if (grey.width < 0 || grey.height < 0 ||
        grey.values.size() != static_cast<size_t>(grey.width) * grey.height)
        throw std::invalid_argument("value count is not width x height");
    return Compress(grey.values, grey.width, grey.height, 1, quality);
}

}  // namespace writers
