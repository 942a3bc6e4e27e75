// The picture encoders against the published BMP, TGA and JPEG layouts: header
// fields at their offsets, row order and padding, palette bytes, pixel packing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/writers/bmp_writer.h"
#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_codec.h"
#include "tools/writers/jpeg_writer.h"
#include "tools/writers/picture.h"
#include "tools/writers/tga_writer.h"

namespace writers {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Slice(const Bytes& bytes, size_t offset, size_t length) {
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + length);
}

// A 3 x 2 picture whose every channel byte differs, top row first.
Picture ThreeByTwo() {
    Picture p = MakePicture(3, 2);
    p.pixels = {0x11010203, 0x22040506, 0x33070809, 0x440A0B0C, 0x550D0E0F, 0x66101112};
    return p;
}

struct RowCase {
    int width;
    int bits;
    size_t rowBytes;
};

class BmpRowBytesTest : public testing::TestWithParam<RowCase> {};

TEST_P(BmpRowBytesTest, RoundsRowUpToFourBytes) {
    EXPECT_EQ(BmpRowBytes(GetParam().width, GetParam().bits), GetParam().rowBytes);
}

INSTANTIATE_TEST_SUITE_P(Widths, BmpRowBytesTest,
                         testing::Values(RowCase{1, 24, 4}, RowCase{3, 24, 12}, RowCase{4, 24, 12},
                                         RowCase{5, 24, 16}, RowCase{32, 1, 4}, RowCase{33, 1, 8},
                                         RowCase{8, 4, 4}, RowCase{9, 4, 8}, RowCase{4, 8, 4},
                                         RowCase{5, 8, 8}));

TEST(BmpWriter, TwentyFourBitHeaderFields) {
    const Bytes b = EncodeBmp24(ThreeByTwo());
    ASSERT_EQ(b.size(), 54u + 2 * 12);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(GetLe32(b, 2), 78u);
    EXPECT_EQ(GetLe32(b, 6), 0u);
    EXPECT_EQ(GetLe32(b, 10), 54u);
    EXPECT_EQ(GetLe32(b, 14), 40u);
    EXPECT_EQ(GetLe32(b, 18), 3u);
    EXPECT_EQ(GetLe32(b, 22), 2u);
    EXPECT_EQ(GetLe16(b, 26), 1u);
    EXPECT_EQ(GetLe16(b, 28), 24u);
    EXPECT_EQ(GetLe32(b, 30), 0u);
    EXPECT_EQ(GetLe32(b, 34), 24u);
    EXPECT_EQ(GetLe32(b, 46), 0u);
}

TEST(BmpWriter, TwentyFourBitRowsBottomUpPaddedBgr) {
    const Bytes b = EncodeBmp24(ThreeByTwo());
    // Stored row 0 is the picture's bottom row; alpha bytes are not stored.
    const Bytes bottom = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0};
    const Bytes top = {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0};
    EXPECT_EQ(Slice(b, 54, 12), bottom);
    EXPECT_EQ(Slice(b, 66, 12), top);
}

TEST(BmpWriter, OneBitPacksMostSignificantBitFirst) {
    const std::vector<uint8_t> indices = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1,   // top
                                          0, 0, 0, 0, 0, 0, 0, 1, 1, 0};  // bottom
    const Bytes b = EncodeBmpIndexed(10, 2, 1, {0x00000000, 0x80FFEEDD}, indices);
    ASSERT_EQ(b.size(), 54u + 8 + 2 * 4);
    EXPECT_EQ(GetLe32(b, 10), 62u);
    EXPECT_EQ(GetLe16(b, 28), 1u);
    EXPECT_EQ(GetLe32(b, 46), 2u);
    EXPECT_EQ(Slice(b, 54, 8), (Bytes{0, 0, 0, 0, 0xDD, 0xEE, 0xFF, 0x80}));
    EXPECT_EQ(Slice(b, 62, 4), (Bytes{0x01, 0x80, 0, 0}));
    EXPECT_EQ(Slice(b, 66, 4), (Bytes{0xB0, 0xC0, 0, 0}));
}

TEST(BmpWriter, FourBitPacksHighNibbleFirstAndPadsPalette) {
    const Bytes b = EncodeBmpIndexed(3, 1, 4, {0x00102030, 0x01405060}, {0x1, 0xA, 0x5});
    ASSERT_EQ(b.size(), 54u + 16 * 4 + 4);
    EXPECT_EQ(GetLe32(b, 10), 118u);
    EXPECT_EQ(GetLe16(b, 28), 4u);
    EXPECT_EQ(Slice(b, 54, 8), (Bytes{0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0x01}));
    // The entries the caller left out are written as zero.
    EXPECT_EQ(Slice(b, 62, 56), Bytes(56, 0));
    EXPECT_EQ(Slice(b, 118, 4), (Bytes{0x1A, 0x50, 0, 0}));
}

TEST(BmpWriter, EightBitKeepsReservedBytesAndIndices) {
    std::vector<uint32_t> palette(256);
    palette[7] = 0xFE123456;
    const Bytes b = EncodeBmpIndexed(5, 2, 8, palette, {7, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(b.size(), 54u + 1024 + 2 * 8);
    EXPECT_EQ(GetLe32(b, 10), 1078u);
    EXPECT_EQ(GetLe32(b, 34), 16u);
    EXPECT_EQ(Slice(b, 54 + 7 * 4, 4), (Bytes{0x56, 0x34, 0x12, 0xFE}));
    EXPECT_EQ(Slice(b, 1078, 8), (Bytes{5, 6, 7, 8, 9, 0, 0, 0}));
    EXPECT_EQ(Slice(b, 1086, 8), (Bytes{7, 1, 2, 3, 4, 0, 0, 0}));
}

TEST(BmpWriter, AlphaMapIsEightBitGreyRamp) {
    AlphaMap map = MakeAlphaMap(2, 2);
    map.values = {0, 255, 128, 64};
    const Bytes b = EncodeBmpAlpha(map);
    ASSERT_EQ(b.size(), 54u + 1024 + 2 * 4);
    EXPECT_EQ(GetLe16(b, 28), 8u);
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        ASSERT_EQ(Slice(b, 54 + 4 * i, 4), (Bytes{v, v, v, 0})) << "palette entry " << i;
    }
    EXPECT_EQ(Slice(b, 1078, 4), (Bytes{128, 64, 0, 0}));
    EXPECT_EQ(Slice(b, 1082, 4), (Bytes{0, 255, 0, 0}));
}

struct BadIndexed {
    const char* what;
    int width, height, bits;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

class BmpRefusesTest : public testing::TestWithParam<BadIndexed> {};

TEST_P(BmpRefusesTest, ThrowsInvalidArgument) {
    const BadIndexed& c = GetParam();
    EXPECT_THROW(EncodeBmpIndexed(c.width, c.height, c.bits, c.palette, c.indices),
                 std::invalid_argument)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRefusesTest,
                         testing::Values(BadIndexed{"two bits", 2, 1, 2, {}, {0, 0}},
                                         BadIndexed{"24 bits is not indexed", 1, 1, 24, {}, {0}},
                                         BadIndexed{"index beyond 1 bit", 2, 1, 1, {}, {0, 2}},
                                         BadIndexed{"index beyond 4 bits", 1, 1, 4, {}, {16}},
                                         BadIndexed{"palette too long", 1, 1, 1, {0, 0, 0}, {0}},
                                         BadIndexed{"too few indices", 2, 2, 8, {}, {0, 0, 0}},
                                         BadIndexed{"negative width", -1, 1, 8, {}, {}}));

TEST(BmpWriter, TwentyFourBitRefusesPixelCountMismatch) {
    Picture p = MakePicture(2, 2);
    p.pixels.pop_back();
    EXPECT_THROW(EncodeBmp24(p), std::invalid_argument);
}

TEST(TgaWriter, SixteenBitHeaderAndX1555Pixels) {
    Picture p = MakePicture(2, 2);
    p.pixels = {0x00F8F8F8, 0x80FF0000,   // top
                0x00070707, 0x7F0000FF};  // bottom
    const Bytes b = EncodeTga16(p);
    ASSERT_EQ(b.size(), 18u + 4 * 2);
    EXPECT_EQ(Slice(b, 0, 12), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GetLe16(b, 12), 2u);
    EXPECT_EQ(GetLe16(b, 14), 2u);
    EXPECT_EQ(b[16], 16u);
    EXPECT_EQ(b[17] & 0x20, 0) << "rows must be bottom-up";
    // Bottom row first: low bits below 8 vanish, alpha 0x7F does not set the top bit.
    EXPECT_EQ(GetLe16(b, 18), 0x0000u);
    EXPECT_EQ(GetLe16(b, 20), 0x001Fu);
    EXPECT_EQ(GetLe16(b, 22), 0x7FFFu);
    EXPECT_EQ(GetLe16(b, 24), 0xFC00u);
}

TEST(TgaWriter, ThirtyTwoBitBgraBottomUp) {
    const Bytes b = EncodeTga32(ThreeByTwo());
    ASSERT_EQ(b.size(), 18u + 6 * 4);
    EXPECT_EQ(b[2], 2u);
    EXPECT_EQ(GetLe16(b, 12), 3u);
    EXPECT_EQ(GetLe16(b, 14), 2u);
    EXPECT_EQ(b[16], 32u);
    EXPECT_EQ(b[17], 8u);
    EXPECT_EQ(Slice(b, 18, 4), (Bytes{0x0C, 0x0B, 0x0A, 0x44}));
    EXPECT_EQ(Slice(b, 30, 4), (Bytes{0x03, 0x02, 0x01, 0x11}));
    EXPECT_EQ(Slice(b, 38, 4), (Bytes{0x09, 0x08, 0x07, 0x33}));
}

TEST(TgaWriter, TwentyFourBitForRefusalTests) {
    const Bytes b = EncodeTga(ThreeByTwo(), 24);
    ASSERT_EQ(b.size(), 18u + 6 * 3);
    EXPECT_EQ(b[16], 24u);
    EXPECT_EQ(Slice(b, 18, 3), (Bytes{0x0C, 0x0B, 0x0A}));
}

TEST(TgaWriter, RefusesOtherDepthsAndHugeSides) {
    EXPECT_THROW(EncodeTga(ThreeByTwo(), 8), std::invalid_argument);
    EXPECT_THROW(EncodeTga(ThreeByTwo(), 15), std::invalid_argument);
    Picture wide;
    wide.width = 65536;
    wide.height = 0;
    EXPECT_THROW(EncodeTga32(wide), std::invalid_argument);
}

// A smooth colour picture whose channels all vary, so every JPEG block is coded.
Picture Gradient(int width, int height) {
    Picture p = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[y * width + x] = PackArgb(0xFF, x * 255 / width, y * 255 / height, 128);
    return p;
}

DecodedJpeg Decode(const Bytes& file) {
    DecodedJpeg out;
    std::string message;
    EXPECT_TRUE(DecompressJpeg(file, &out, &message)) << message;
    return out;
}

double MeanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

TEST(JpegWriter, ColourDecodesToSizeAndThreeComponents) {
    const Picture p = Gradient(70, 45);
    const Bytes file = EncodeJpeg(p);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(Slice(file, 0, 2), (Bytes{0xFF, 0xD8}));
    EXPECT_EQ(Slice(file, file.size() - 2, 2), (Bytes{0xFF, 0xD9}));
    const DecodedJpeg d = Decode(file);
    EXPECT_EQ(d.width, 70);
    EXPECT_EQ(d.height, 45);
    ASSERT_EQ(d.components, 3);
    std::vector<uint8_t> expected;
    for (uint32_t px : p.pixels)
        expected.insert(expected.end(), {RedOf(px), GreenOf(px), BlueOf(px)});
    ASSERT_EQ(d.samples.size(), expected.size());
    EXPECT_LT(MeanError(d.samples, expected), 3.0);
}

TEST(JpegWriter, GreyDecodesToOneComponent) {
    AlphaMap grey = MakeAlphaMap(33, 17);
    for (size_t i = 0; i < grey.values.size(); ++i)
        grey.values[i] = static_cast<uint8_t>(i * 7 % 256 / 4 + 60);
    const DecodedJpeg d = Decode(EncodeJpegGrey(grey));
    EXPECT_EQ(d.width, 33);
    EXPECT_EQ(d.height, 17);
    ASSERT_EQ(d.components, 1);
    EXPECT_LT(MeanError(d.samples, grey.values), 6.0);
}

TEST(JpegWriter, LowerQualityGivesSmallerFile) {
    const Picture p = Gradient(128, 128);
    EXPECT_LT(EncodeJpeg(p, 20).size(), EncodeJpeg(p, 95).size());
}

TEST(JpegWriter, RefusesBadQualityAndEmptyPicture) {
    EXPECT_THROW(EncodeJpeg(Gradient(8, 8), 0), std::invalid_argument);
    EXPECT_THROW(EncodeJpeg(Gradient(8, 8), 101), std::invalid_argument);
    EXPECT_THROW(EncodeJpeg(MakePicture(0, 0)), std::runtime_error);
}

TEST(JpegCodec, DecoderReportsCorruptData) {
    DecodedJpeg out;
    std::string message;
    EXPECT_FALSE(DecompressJpeg(Bytes{0x00, 0x01, 0x02, 0x03}, &out, &message));
    EXPECT_FALSE(message.empty());
}

TEST(FileIo, LittleEndianFields) {
    Bytes b;
    PutLe32(b, 2, 0x11223344);
    PutLe16(b, 0, 0xAABB);
    EXPECT_EQ(b, (Bytes{0xBB, 0xAA, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(GetLe32(b, 2), 0x11223344u);
    EXPECT_EQ(GetLe16(b, 0), 0xAABBu);
    EXPECT_THROW(GetLe32(b, 3), std::out_of_range);
    EXPECT_THROW(GetLe16(b, 5), std::out_of_range);
}

std::filesystem::path ScratchDir() {
    const auto dir = std::filesystem::path(testing::TempDir()) /
                     ("lockstep_writers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(FileIo, WritesAndReadsBackWholeFile) {
    const auto path = ScratchDir() / "roundtrip.bin";
    const Bytes bytes = {1, 2, 3, 0, 255};
    WriteFileBytes(path, bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    WriteFileBytes(path, {9});
    EXPECT_EQ(ReadFileBytes(path), Bytes{9}) << "a second write replaces the file";
    std::filesystem::remove_all(path.parent_path());
}

TEST(FileIo, FailureNamesThePath) {
    const auto path = ScratchDir() / "no_such_folder" / "file.bmp";
    try {
        WriteFileBytes(path, {1});
        FAIL() << "writing into a missing folder must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    EXPECT_THROW(ReadFileBytes(path), std::runtime_error);
    std::filesystem::remove_all(path.parent_path().parent_path());
}

}  // namespace
}  // namespace writers
