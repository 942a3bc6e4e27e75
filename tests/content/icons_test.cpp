// The desktop icons the generator paints: a square RGBA PNG at each size, clear in
// the corners of the rounded tile and opaque along its edges, and at the show's
// own size the same picture as the show's "3" (up to the JPEG's loss).
#include <gtest/gtest.h>
#include <unistd.h>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_codec.h"

namespace {

namespace fs = std::filesystem;

fs::path DataDir() {
    const char* dir = std::getenv("LOCKSTEP_DATA");
    return dir ? fs::path(dir) : fs::path("data");
}

struct Icon {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

// Only a true RGBA file counts: libpng would convert anything else on the way.
Icon ReadIcon(const fs::path& path) {
    const std::vector<uint8_t> file = writers::ReadFileBytes(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Icon icon;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        ADD_FAILURE() << path << ": " << image.message;
        return icon;
    }
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA)) << path;
    image.format = PNG_FORMAT_RGBA;
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    return icon;
}

class Icons : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path generator = DataDir().parent_path() / "tools" / "lockstep-content";
        ASSERT_TRUE(fs::exists(generator)) << generator;
        out_ = fs::path(testing::TempDir()) / ("lockstep_icons_" + std::to_string(getpid()));
        fs::remove_all(out_);
        const std::string command =
            "\"" + generator.string() + "\" --icons \"" + out_.string() + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override { fs::remove_all(out_); }
    fs::path IconPath(int size) const {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        return out_ / "hicolor" / name / "apps" / "lockstep.png";
    }
    fs::path out_;
};

TEST_F(Icons, RoundedOpaqueTileAtEachSize) {
    for (int size : {48, 128, 256}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const Icon icon = ReadIcon(IconPath(size));
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        const int last = size - 1, middle = size / 2;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(icon.At(x, y)[3], 0) << "corner " << x << "," << y;
        for (auto [x, y] : {std::pair{middle, 0}, {0, middle}, {last, middle}, {middle, last}})
            EXPECT_EQ(icon.At(x, y)[3], 255) << "edge " << x << "," << y;
    }
}

TEST_F(Icons, LargestIsTheShowsThree) {
    const Icon icon = ReadIcon(IconPath(256));
    ASSERT_EQ(icon.width, 256);
    writers::DecodedJpeg three;
    std::string message;
    ASSERT_TRUE(writers::DecompressJpeg(writers::ReadFileBytes(DataDir() / "textures" / "3.jpg"),
                                        &three, &message))
        << message;
    ASSERT_EQ(three.width, 256);
    ASSERT_EQ(three.height, 256);
    ASSERT_EQ(three.components, 3);
    double difference = 0;
    int bright = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = icon.At(x, y);
            const uint8_t* q = &three.samples[(static_cast<size_t>(y) * 256 + x) * 3];
            for (int c = 0; c < 3; ++c)
                difference += std::abs(p[c] - q[c]);
            bright += p[0] > 200 && p[1] > 150;
        }
    }
    EXPECT_LT(difference / (256.0 * 256 * 3), 2.0) << "mean difference per channel";
    EXPECT_GT(bright, 256 * 256 / 10) << "the gold 3 covers a good part of the tile";
}

}  // namespace
