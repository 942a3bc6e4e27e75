// The desktop icon: the show's "3" painted at each icon size, glowing on its own
// black as the show draws it, on a tile with rounded corners. The black tile keeps
// the pale gold legible on light desktops as well as dark ones.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "tools/content/content.h"
#include "tools/content/picture_catalog.h"
#include "tools/content/picture_paint.h"
#include "tools/writers/file_io.h"
#include "tools/writers/png_writer.h"

namespace content {
namespace {

// Coverage of a size x size square whose corners are rounded with a radius of a
// sixth of its side, at the centre of pixel (x, y): 1 inside, 0 outside, a one
// pixel ramp on the edge.
float TileCoverage(int x, int y, int size) {
    const float radius = static_cast<float>(size) / 6;
    const float half = static_cast<float>(size) / 2;
    auto inset = [&](int i) {
        const float fromCentre = std::abs(static_cast<float>(i) + 0.5f - half);
        return std::max(0.0f, fromCentre - (half - radius));
    };
    return Clamp01(radius + 0.5f - Length(inset(x), inset(y)));
}

}  // namespace

void GenerateIcons(const std::filesystem::path& iconsDir) {
    for (int size : kIconSizes) {
        writers::Picture icon = NumberThreePicture(size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                uint32_t& pixel = icon.pixels[static_cast<size_t>(y) * size + x];
                pixel = (pixel & 0x00FFFFFFu) |
                        static_cast<uint32_t>(ToByte(TileCoverage(x, y, size))) << 24;
            }
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path path = iconsDir / "hicolor" / name / "apps" / "lockstep.png";
        std::filesystem::create_directories(path.parent_path());
        writers::WriteFileBytes(path, writers::EncodePngRgba(icon));
    }
    std::printf("content: icons (%zu sizes)\n", std::size(kIconSizes));
}

}  // namespace content
