// The image readers on small files made by the project's own writers: row order,
// padding, palettes, the TGA depths, JPEG colour and greyscale, and every refused
// or damaged header as a table of cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fresh_reports.h"
#include "tests/support/pictures.h"
#include "textures/image.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_codec.h"
#include "tools/writers/jpeg_writer.h"
#include "tools/writers/picture.h"
#include "tools/writers/tga_writer.h"

namespace {

using test_support::ChannelDistance;

using Bytes = std::vector<uint8_t>;
using writers::PackArgb;

// Owns a record and frees it with FreeImage whatever happened.
struct ImageHolder {
    Image image;
    ~ImageHolder() { FreeImage(&image); }
};
struct AlphaHolder {
    AlphaImage image;
    ~AlphaHolder() { FreeImage(&image); }
};

uint32_t Pixel(const Image& image, int x, int y) {
    return image.pixels[y * image.width + x];
}

// A picture whose every pixel differs, alpha bytes set (readers of 24-bit files
// must drop them).
writers::Picture Gradient(int width, int height) {
    writers::Picture p = writers::MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[y * width + x] = PackArgb(0x80 + x, 10 * x + 1, 20 * y + 2, x * y + 3);
    return p;
}

// ------------------------------------------------------------------- bitmaps

TEST(ReadBmp, TwentyFourBitRowsArePaddedAndStoredBottomUp) {
    const writers::Picture picture = Gradient(3, 2);
    Bytes file = writers::EncodeBmp24(picture);
    // 3 pixels x 3 bytes = 9, padded to 12; two rows after the 54-byte header.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    // The first stored row (bytes 54..62) is the picture's row 1; mark its first
    // pixel so that the reader's row order shows.
    file[54] = 0xB1;
    file[55] = 0xB2;
    file[56] = 0xB3;
    ImageHolder h;
    ASSERT_EQ(DecodeBmp(file.data(), file.size(), "t.bmp", &h.image), S_OK);
    ASSERT_EQ(h.image.width, 3);
    ASSERT_EQ(h.image.height, 2);
    EXPECT_EQ(Pixel(h.image, 0, 1), 0x00B3B2B1u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 0 && y == 1)
                continue;
            EXPECT_EQ(Pixel(h.image, x, y), picture.pixels[y * 3 + x] & 0x00FFFFFFu)
                << x << "," << y;
        }
}

struct IndexedCase {
    int bits;
    int width;
    int height;
};

class ReadBmpIndexed : public testing::TestWithParam<IndexedCase> {};

// Palette colours with their reserved byte in alpha, for odd widths whose last
// byte holds indices beyond the row.
TEST_P(ReadBmpIndexed, GivesPaletteWordsWithReservedByteInAlpha) {
    const IndexedCase c = GetParam();
    const int entries = 1 << c.bits;
    std::vector<uint32_t> palette(entries);
    for (int i = 0; i < entries; ++i)
        palette[i] = PackArgb(i * 7 + 1, 255 - i, i * 3, i ^ 0x5A);
    std::vector<uint8_t> indices(c.width * c.height);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>((i * 5 + 3) % entries);
    const Bytes file = writers::EncodeBmpIndexed(c.width, c.height, c.bits, palette, indices);
    ImageHolder h;
    ASSERT_EQ(DecodeBmp(file.data(), file.size(), "t.bmp", &h.image), S_OK);
    ASSERT_EQ(h.image.width, c.width);
    ASSERT_EQ(h.image.height, c.height);
    for (int i = 0; i < c.width * c.height; ++i)
        ASSERT_EQ(h.image.pixels[i], palette[indices[i]]) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(OddWidths, ReadBmpIndexed,
                         testing::Values(IndexedCase{1, 13, 3}, IndexedCase{1, 8, 2},
                                         IndexedCase{4, 5, 3}, IndexedCase{4, 7, 1},
                                         IndexedCase{8, 3, 4}, IndexedCase{8, 1, 1}));

TEST(ReadBmp, EightBitFileGivesColoursWhileAlphaReaderGivesIndices) {
    const std::vector<uint32_t> palette = {0x00000000, 0xFF102030, 0x7F405060};
    const std::vector<uint8_t> indices = {2, 0, 1, 1, 2, 0};
    const Bytes file = writers::EncodeBmpIndexed(3, 2, 8, palette, indices);
    ImageHolder colour;
    ASSERT_EQ(DecodeBmp(file.data(), file.size(), "t.bmp", &colour.image), S_OK);
    AlphaHolder alpha;
    ASSERT_EQ(DecodeBmpAlpha(file.data(), file.size(), "t.bmp", &alpha.image), S_OK);
    ASSERT_EQ(alpha.image.width, 3);
    ASSERT_EQ(alpha.image.height, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(colour.image.pixels[i], palette[indices[i]]);
        EXPECT_EQ(alpha.image.values[i], indices[i]);
    }
}

TEST(ReadBmpAlpha, ReadsAGreyRampMapWithOddWidth) {
    writers::AlphaMap map = writers::MakeAlphaMap(5, 3);
    for (int i = 0; i < 15; ++i)
        map.values[i] = static_cast<uint8_t>(i * 17);
    const Bytes file = writers::EncodeBmpAlpha(map);
    AlphaHolder h;
    ASSERT_EQ(DecodeBmpAlpha(file.data(), file.size(), "a.bmp", &h.image), S_OK);
    ASSERT_EQ(h.image.width, 5);
    ASSERT_EQ(h.image.height, 3);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(h.image.values[i], i * 17);
}

TEST(ReadBmp, PaletteIndexBeyondThePaletteReadIsBlack) {
    // An 8-bit file whose pixel data begins right after two palette entries and
    // that ends there: the palette read holds only what the file has.
    const std::vector<uint32_t> palette = {0xFF112233, 0xFF445566};
    Bytes file = writers::EncodeBmpIndexed(4, 1, 8, palette, {0, 1, 2, 200});
    // Keep header, two entries, then the row of 4 indices.
    Bytes cut(file.begin(), file.begin() + 54 + 8);
    const size_t rowStart = writers::GetLe32(file, writers::kBmpDataOffset);
    cut.insert(cut.end(), file.begin() + rowStart, file.begin() + rowStart + 4);
    writers::PutLe32(cut, writers::kBmpDataOffset, 54 + 8);
    ImageHolder h;
    ASSERT_EQ(DecodeBmp(cut.data(), cut.size(), "short-palette.bmp", &h.image), S_OK);
    EXPECT_EQ(h.image.pixels[0], 0xFF112233u);
    EXPECT_EQ(h.image.pixels[1], 0xFF445566u);
    // Entries 2 and 200 would lie where the rows are: the pixel bytes are never
    // taken as colours.
    EXPECT_EQ(h.image.pixels[2], 0x00000000u);
    EXPECT_EQ(h.image.pixels[3], 0x00000000u);
}

// One way of damaging a bitmap, and what the reader must say.
struct BmpFault {
    const char* name;
    std::function<void(Bytes&)> damage;
};

Bytes SmallBmp24() {
    return writers::EncodeBmp24(Gradient(3, 2));
}

const BmpFault kBmpFaults[] = {
    {"WrongType", [](Bytes& b) { writers::PutLe16(b, writers::kBmpType, 0x4142); }},
    {"RunLengthCompression", [](Bytes& b) { writers::PutLe32(b, writers::kBmpCompression, 1); }},
    {"TwoPlanes", [](Bytes& b) { writers::PutLe16(b, writers::kBmpPlanes, 2); }},
    {"InfoHeaderV4", [](Bytes& b) { writers::PutLe32(b, writers::kBmpInfoSize, 108); }},
    {"SixteenBits", [](Bytes& b) { writers::PutLe16(b, writers::kBmpBitCount, 16); }},
    {"ThirtyTwoBits", [](Bytes& b) { writers::PutLe16(b, writers::kBmpBitCount, 32); }},
    {"ZeroBits", [](Bytes& b) { writers::PutLe16(b, writers::kBmpBitCount, 0); }},
    {"ZeroWidth", [](Bytes& b) { writers::PutLe32(b, writers::kBmpWidth, 0); }},
    {"ZeroHeight", [](Bytes& b) { writers::PutLe32(b, writers::kBmpHeight, 0); }},
    {"NegativeWidth", [](Bytes& b) { writers::PutLe32(b, writers::kBmpWidth, 0xFFFFFFFDu); }},
    {"NegativeHeightTopDown",
     [](Bytes& b) { writers::PutLe32(b, writers::kBmpHeight, 0xFFFFFFFEu); }},
    {"SizeOverflowsThirtyTwoBits",
     [](Bytes& b) {
         writers::PutLe32(b, writers::kBmpWidth, 0x10000);
         writers::PutLe32(b, writers::kBmpHeight, 0x10000);
     }},
    {"OneRowOverSixtyFourMebipixels",
     [](Bytes& b) {
         writers::PutLe32(b, writers::kBmpWidth, 8192);
         writers::PutLe32(b, writers::kBmpHeight, 8193);
     }},
    {"HugeWidthOneRow",
     [](Bytes& b) {
         writers::PutLe32(b, writers::kBmpWidth, 0x7FFFFFFF);
         writers::PutLe32(b, writers::kBmpHeight, 1);
     }},
    {"DataOffsetPastTheEnd", [](Bytes& b) { writers::PutLe32(b, writers::kBmpDataOffset, 5000); }},
    {"DataOffsetAtTheEnd",
     [](Bytes& b) {
         writers::PutLe32(b, writers::kBmpDataOffset, static_cast<uint32_t>(b.size()));
     }},
    {"DataOffsetFarOutside",
     [](Bytes& b) { writers::PutLe32(b, writers::kBmpDataOffset, 0xFFFFFFF0u); }},
    {"HeaderCut", [](Bytes& b) { b.resize(53); }},
    {"EmptyFile", [](Bytes& b) { b.clear(); }},
    {"LastRowShortByOneByte", [](Bytes& b) { b.pop_back(); }},
    {"SecondRowMissing", [](Bytes& b) { b.resize(54 + 12); }},
    {"TallerThanTheRows", [](Bytes& b) { writers::PutLe32(b, writers::kBmpHeight, 1000); }},
};

class ReadBmpFaults : public testing::TestWithParam<BmpFault> {};

TEST_P(ReadBmpFaults, IsRefusedWithOneLineNamingTheFile) {
    Bytes file = SmallBmp24();
    GetParam().damage(file);
    ImageHolder h;
    testing::internal::CaptureStderr();
    const HRESULT result = DecodeBmp(file.data(), file.size(), "data\\bad.bmp", &h.image);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(err.rfind("lockstep: data\\bad.bmp: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBmpFaults, testing::ValuesIn(kBmpFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The same header rules for alpha maps, plus the bit count of exactly 8.
const BmpFault kAlphaFaults[] = {
    {"WrongType", [](Bytes& b) { writers::PutLe16(b, writers::kBmpType, 0x0000); }},
    {"Compressed", [](Bytes& b) { writers::PutLe32(b, writers::kBmpCompression, 1); }},
    {"TwoPlanes", [](Bytes& b) { writers::PutLe16(b, writers::kBmpPlanes, 2); }},
    {"TwentyFourBits", [](Bytes& b) { writers::PutLe16(b, writers::kBmpBitCount, 24); }},
    {"FourBits", [](Bytes& b) { writers::PutLe16(b, writers::kBmpBitCount, 4); }},
    {"ZeroWidth", [](Bytes& b) { writers::PutLe32(b, writers::kBmpWidth, 0); }},
    {"NegativeHeight", [](Bytes& b) { writers::PutLe32(b, writers::kBmpHeight, 0x80000000u); }},
    {"OverSixtyFourMebipixels",
     [](Bytes& b) {
         writers::PutLe32(b, writers::kBmpWidth, 65536);
         writers::PutLe32(b, writers::kBmpHeight, 1025);
     }},
    {"DataOffsetPastTheEnd",
     [](Bytes& b) { writers::PutLe32(b, writers::kBmpDataOffset, 0x7FFFFFFF); }},
    {"LastRowShort", [](Bytes& b) { b.resize(b.size() - 3); }},
};

class ReadBmpAlphaFaults : public testing::TestWithParam<BmpFault> {};

TEST_P(ReadBmpAlphaFaults, IsRefused) {
    Bytes file = writers::EncodeBmpAlpha(writers::MakeAlphaMap(5, 3, 0x42));
    GetParam().damage(file);
    AlphaHolder h;
    testing::internal::CaptureStderr();
    const HRESULT result = DecodeBmpAlpha(file.data(), file.size(), "a_alpha.bmp", &h.image);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(err.rfind("lockstep: a_alpha.bmp: ", 0), 0u) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBmpAlphaFaults, testing::ValuesIn(kAlphaFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBmp, EarlyEndKeepsTheRowsReadAndZeroesTheRest) {
    const writers::Picture picture = Gradient(3, 4);
    Bytes file = writers::EncodeBmp24(picture);
    // Two of the four stored rows (picture rows 3 and 2) plus a part of the third.
    file.resize(54 + 2 * 12 + 5);
    ImageHolder h;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeBmp(file.data(), file.size(), "t.bmp", &h.image), E_FAIL);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(h.image.pixels, nullptr);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Pixel(h.image, x, 3), picture.pixels[3 * 3 + x] & 0x00FFFFFFu);
        EXPECT_EQ(Pixel(h.image, x, 2), picture.pixels[2 * 3 + x] & 0x00FFFFFFu);
        EXPECT_EQ(Pixel(h.image, x, 1), 0u);
        EXPECT_EQ(Pixel(h.image, x, 0), 0u);
    }
}

TEST(ReadBmpAlpha, EarlyEndLeavesValuesAttachedAndZeroed) {
    writers::AlphaMap map = writers::MakeAlphaMap(4, 3, 0x99);
    Bytes file = writers::EncodeBmpAlpha(map);
    file.resize(file.size() - 4);  // the top row is missing
    AlphaHolder h;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeBmpAlpha(file.data(), file.size(), "a.bmp", &h.image), E_FAIL);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(h.image.values, nullptr);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(h.image.values[0 * 4 + x], 0);
        EXPECT_EQ(h.image.values[2 * 4 + x], 0x99);
    }
}

// ------------------------------------------------------------------- TGA

TEST(ReadTga, SixteenBitPixelFillsTheTopFiveBitsOfEachChannel) {
    writers::Picture picture = writers::MakePicture(2, 1);
    picture.pixels = {0x00FFFFFF, PackArgb(0, 0x80, 0x40, 0x08)};
    const Bytes file = writers::EncodeTga16(picture);
    ASSERT_EQ(writers::GetLe16(file, 18), 0x7FFF);  // the word under test
    ImageHolder h;
    ASSERT_EQ(DecodeTga(file.data(), file.size(), "t.tga", &h.image), S_OK);
    EXPECT_EQ(Pixel(h.image, 0, 0), 0x00F8F8F8u);
    EXPECT_EQ(Pixel(h.image, 1, 0), 0x00804008u);
}

TEST(ReadTga, SixteenBitTopBitIsDropped) {
    writers::Picture picture = writers::MakePicture(1, 1, 0xFF0000F8);  // alpha bit set
    const Bytes file = writers::EncodeTga16(picture);
    ASSERT_EQ(writers::GetLe16(file, 18), 0x801F);
    ImageHolder h;
    ASSERT_EQ(DecodeTga(file.data(), file.size(), "t.tga", &h.image), S_OK);
    EXPECT_EQ(Pixel(h.image, 0, 0), 0x000000F8u);
}

TEST(ReadTga, ThirtyTwoBitKeepsAlphaAndRowsAreBottomUp) {
    const writers::Picture picture = Gradient(3, 2);
    const Bytes file = writers::EncodeTga32(picture);
    ImageHolder h;
    ASSERT_EQ(DecodeTga(file.data(), file.size(), "t.tga", &h.image), S_OK);
    ASSERT_EQ(h.image.width, 3);
    ASSERT_EQ(h.image.height, 2);
    // The first stored pixel is the bottom-left one.
    EXPECT_EQ(Pixel(h.image, 0, 1), writers::GetLe32(file, 18));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h.image.pixels[i], picture.pixels[i]) << i;
}

TEST(ReadTga, EarlyEndKeepsThePixelsReadAndZeroesTheRest) {
    const writers::Picture picture = Gradient(2, 2);
    Bytes file = writers::EncodeTga32(picture);
    file.resize(18 + 3 * 4 + 2);  // three whole pixels and half of the fourth
    ImageHolder h;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeTga(file.data(), file.size(), "t.tga", &h.image), E_FAIL);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(h.image.pixels, nullptr);
    EXPECT_EQ(Pixel(h.image, 0, 1), picture.pixels[2]);
    EXPECT_EQ(Pixel(h.image, 1, 1), picture.pixels[3]);
    EXPECT_EQ(Pixel(h.image, 0, 0), picture.pixels[0]);
    EXPECT_EQ(Pixel(h.image, 1, 0), 0u);
}

struct TgaFault {
    const char* name;
    std::function<void(Bytes&)> damage;
};

const TgaFault kTgaFaults[] = {
    {"RunLengthType10", [](Bytes& b) { b[writers::kTgaImageType] = 10; }},
    {"ColourMappedType1", [](Bytes& b) { b[writers::kTgaImageType] = 1; }},
    {"GreyType3", [](Bytes& b) { b[writers::kTgaImageType] = 3; }},
    {"Depth24", [](Bytes& b) { b[writers::kTgaDepth] = 24; }},
    {"Depth15", [](Bytes& b) { b[writers::kTgaDepth] = 15; }},
    {"Depth8", [](Bytes& b) { b[writers::kTgaDepth] = 8; }},
    {"ZeroWidth", [](Bytes& b) { writers::PutLe16(b, writers::kTgaWidth, 0); }},
    {"ZeroHeight", [](Bytes& b) { writers::PutLe16(b, writers::kTgaHeight, 0); }},
    {"LargestSidesOverSixtyFourMebipixels",
     [](Bytes& b) {
         writers::PutLe16(b, writers::kTgaWidth, 65535);
         writers::PutLe16(b, writers::kTgaHeight, 65535);
     }},
    {"JustOverSixtyFourMebipixels",
     [](Bytes& b) {
         writers::PutLe16(b, writers::kTgaWidth, 8193);
         writers::PutLe16(b, writers::kTgaHeight, 8192);
     }},
    {"HeaderCut", [](Bytes& b) { b.resize(17); }},
    {"EmptyFile", [](Bytes& b) { b.clear(); }},
    {"NoPixels", [](Bytes& b) { b.resize(18); }},
    {"LastPixelShort", [](Bytes& b) { b.pop_back(); }},
    {"TallerThanThePixels", [](Bytes& b) { writers::PutLe16(b, writers::kTgaHeight, 300); }},
};

class ReadTgaFaults : public testing::TestWithParam<TgaFault> {};

TEST_P(ReadTgaFaults, IsRefusedWithOneLineNamingTheFile) {
    Bytes file = writers::EncodeTga32(Gradient(3, 2));
    GetParam().damage(file);
    ImageHolder h;
    testing::internal::CaptureStderr();
    const HRESULT result = DecodeTga(file.data(), file.size(), "data\\bad.tga", &h.image);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(err.rfind("lockstep: data\\bad.tga: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadTgaFaults, testing::ValuesIn(kTgaFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTga, TwentyFourBitFileFromTheWriterIsRefused) {
    const Bytes file = writers::EncodeTga(Gradient(2, 2), 24);
    ImageHolder h;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeTga(file.data(), file.size(), "t.tga", &h.image), E_FAIL);
    testing::internal::GetCapturedStderr();
}

// ------------------------------------------------------------------- JPEG

// Flat colour blocks survive JPEG coding within a few levels.
writers::Picture FourQuadrants() {
    writers::Picture p = writers::MakePicture(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            p.pixels[y * 32 + x] =
                x < 16 ? (y < 8 ? 0xFFC02010u : 0xFF10C020u) : (y < 8 ? 0xFF2010C0u : 0xFF808080u);
    return p;
}

TEST(ReadJpeg, ColourFileGivesRgbWordsWithAlphaZero) {
    const writers::Picture picture = FourQuadrants();
    const Bytes file = writers::EncodeJpeg(picture, 95);
    ImageHolder h;
    ASSERT_EQ(DecodeJpeg(file.data(), file.size(), "t.jpg", &h.image), S_OK);
    ASSERT_EQ(h.image.width, 32);
    ASSERT_EQ(h.image.height, 16);
    // Away from the block edges each quadrant keeps its colour, top row first.
    const int probes[][2] = {{3, 3}, {28, 3}, {3, 12}, {28, 12}};
    for (const auto& p : probes) {
        const uint32_t got = Pixel(h.image, p[0], p[1]);
        EXPECT_EQ(got >> 24, 0u);
        EXPECT_LE(ChannelDistance(got, picture.pixels[p[1] * 32 + p[0]]), 6)
            << p[0] << "," << p[1] << " got " << std::hex << got;
    }
}

TEST(ReadJpeg, MatchesAnIndependentDecodeOfTheSameFile) {
    const Bytes file = writers::EncodeJpeg(Gradient(19, 11), 80);
    writers::DecodedJpeg reference;
    std::string message;
    ASSERT_TRUE(writers::DecompressJpeg(file, &reference, &message)) << message;
    ASSERT_EQ(reference.components, 3);
    ImageHolder h;
    ASSERT_EQ(DecodeJpeg(file.data(), file.size(), "t.jpg", &h.image), S_OK);
    ASSERT_EQ(h.image.width, reference.width);
    ASSERT_EQ(h.image.height, reference.height);
    for (int i = 0; i < reference.width * reference.height; ++i) {
        const uint8_t* s = &reference.samples[3 * i];
        ASSERT_EQ(h.image.pixels[i], PackArgb(0, s[0], s[1], s[2])) << i;
    }
}

TEST(ReadJpeg, GreyscaleFileIsRefused) {
    const Bytes file = writers::EncodeJpegGrey(writers::MakeAlphaMap(8, 8, 100));
    ImageHolder h;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeJpeg(file.data(), file.size(), "grey.jpg", &h.image), E_FAIL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("lockstep: grey.jpg: ", 0), 0u) << err;
}

// Offset of the first frame header's height field (SOF0 marker FF C0, then length,
// precision, height, width), found by walking the marker segments.
size_t FrameHeightOffset(const Bytes& file) {
    size_t at = 2;
    while (at + 4 <= file.size()) {
        const uint8_t marker = file[at + 1];
        const size_t length = static_cast<size_t>(file[at + 2] << 8 | file[at + 3]);
        if (marker == 0xC0)
            return at + 5;
        at += 2 + length;
    }
    return 0;
}

struct JpegFault {
    const char* name;
    std::function<void(Bytes&)> damage;
};

const JpegFault kJpegFaults[] = {
    {"EmptyFile", [](Bytes& b) { b.clear(); }},
    {"OnlyStartOfImage", [](Bytes& b) { b.resize(2); }},
    {"NotAJpeg", [](Bytes& b) { b.assign(64, 0x42); }},
    {"CutInTheHeaders", [](Bytes& b) { b.resize(100); }},
    {"CutInTheScan", [](Bytes& b) { b.resize(b.size() * 3 / 4); }},
    {"ScanOverwrittenWithMarkerBytes",
     [](Bytes& b) {
         for (size_t i = b.size() / 2; i < b.size() / 2 + 40; ++i)
             b[i] = (i % 2) ? 0xD9 : 0xFF;
     }},
    {"ZeroHeight",
     [](Bytes& b) {
         const size_t at = FrameHeightOffset(b);
         b[at] = 0;
         b[at + 1] = 0;
     }},
    {"LargestSides",
     [](Bytes& b) {
         const size_t at = FrameHeightOffset(b);
         for (size_t i = at; i < at + 4; ++i)
             b[i] = 0xFF;
     }},
};

class ReadJpegFaults : public testing::TestWithParam<JpegFault> {};

TEST_P(ReadJpegFaults, ReturnsFailureAndPrintsOneLineNamingTheFile) {
    Bytes file = writers::EncodeJpeg(Gradient(40, 24), 90);
    ASSERT_NE(FrameHeightOffset(file), 0u);
    GetParam().damage(file);
    ImageHolder h;
    testing::internal::CaptureStderr();
    const HRESULT result = DecodeJpeg(file.data(), file.size(), "data\\bad.jpg", &h.image);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(err.rfind("lockstep: data\\bad.jpg: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadJpegFaults, testing::ValuesIn(kJpegFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Damage a stock libjpeg reads past with a warning: the picture is kept whole.
const JpegFault kJpegOddities[] = {
    {"NoEndOfImage", [](Bytes& b) { b.resize(b.size() - 2); }},
    {"BytesBeforeAMarker",
     [](Bytes& b) {
         // After the JFIF segment, before the next marker.
         const size_t next = 4 + static_cast<size_t>(b[4] << 8 | b[5]);
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(next), {0x12, 0x34, 0x56});
     }},
    {"UnknownJfifRevision", [](Bytes& b) { b[11] = 3; }},
};

class ReadJpegOddities : public testing::TestWithParam<JpegFault> {};

TEST_P(ReadJpegOddities, KeepThePictureAndWarnOnce) {
    const Bytes intact = writers::EncodeJpeg(Gradient(40, 24), 90);
    ASSERT_EQ(std::string(intact.begin() + 6, intact.begin() + 10), "JFIF");
    ImageHolder reference;
    ASSERT_EQ(DecodeJpeg(intact.data(), intact.size(), "intact.jpg", &reference.image), S_OK);
    Bytes file = intact;
    GetParam().damage(file);
    ImageHolder h;
    testing::internal::CaptureStderr();
    const HRESULT result = DecodeJpeg(file.data(), file.size(), "data\\odd.jpg", &h.image);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, S_OK) << err;
    EXPECT_EQ(err.rfind("lockstep: data\\odd.jpg: warning: JPEG: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_EQ(h.image.width, reference.image.width);
    ASSERT_EQ(h.image.height, reference.image.height);
    EXPECT_TRUE(std::equal(h.image.pixels, h.image.pixels + 40 * 24, reference.image.pixels));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadJpegOddities, testing::ValuesIn(kJpegOddities),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- by path

class ReadersFromFiles : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("lockstep-readers-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Write(const char* name, const Bytes& bytes) {
        const std::filesystem::path path = folder_ / name;
        writers::WriteFileBytes(path, bytes);
        return path.string();
    }
    std::filesystem::path folder_;
};

TEST_F(ReadersFromFiles, EachReaderOpensItsFile) {
    const writers::Picture picture = Gradient(3, 2);
    ImageHolder bmp, tga, jpg;
    AlphaHolder alpha;
    EXPECT_EQ(ReadBmp(Write("a.bmp", writers::EncodeBmp24(picture)).c_str(), &bmp.image), S_OK);
    EXPECT_EQ(ReadTga(Write("a.tga", writers::EncodeTga32(picture)).c_str(), &tga.image), S_OK);
    EXPECT_EQ(ReadJpeg(Write("a.jpg", writers::EncodeJpeg(picture)).c_str(), &jpg.image), S_OK);
    EXPECT_EQ(
        ReadBmpAlpha(
            Write("a_alpha.bmp", writers::EncodeBmpAlpha(writers::MakeAlphaMap(3, 2, 7))).c_str(),
            &alpha.image),
        S_OK);
    EXPECT_EQ(bmp.image.pixels[5], picture.pixels[5] & 0x00FFFFFFu);
    EXPECT_EQ(tga.image.pixels[5], picture.pixels[5]);
    EXPECT_EQ(jpg.image.width, 3);
    EXPECT_EQ(alpha.image.values[5], 7);
}

TEST_F(ReadersFromFiles, MissingFileFailsWithNothingAllocated) {
    const std::string missing = (folder_ / "missing.bmp").string();
    ImageHolder a, b, c;
    AlphaHolder d;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadBmp(missing.c_str(), &a.image), E_FAIL);
    EXPECT_EQ(ReadTga(missing.c_str(), &b.image), E_FAIL);
    EXPECT_EQ(ReadJpeg(missing.c_str(), &c.image), E_FAIL);
    EXPECT_EQ(ReadBmpAlpha(missing.c_str(), &d.image), E_FAIL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.image.pixels, nullptr);
    EXPECT_EQ(b.image.pixels, nullptr);
    EXPECT_EQ(c.image.pixels, nullptr);
    EXPECT_EQ(d.image.values, nullptr);
}

TEST(FreeImage, ClearsTheSizesAndIsSafeTwice) {
    const Bytes file = writers::EncodeBmp24(Gradient(2, 2));
    Image image;
    ASSERT_EQ(DecodeBmp(file.data(), file.size(), "t.bmp", &image), S_OK);
    FreeImage(&image);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    FreeImage(&image);
    EXPECT_EQ(image.pixels, nullptr);
}

}  // namespace

namespace {

TEST(DecoderCap, ALowerCapRefusesPicturesAboveIt) {
    const writers::Picture picture = Gradient(3, 2);
    const Bytes bmp = writers::EncodeBmp24(picture);
    const Bytes tga = writers::EncodeTga32(picture);
    const Bytes jpg = writers::EncodeJpeg(picture);
    const Bytes alpha = writers::EncodeBmpAlpha(writers::MakeAlphaMap(3, 2));
    ImageHolder a, b, c, d, e;
    AlphaHolder f, g;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeBmp(bmp.data(), bmp.size(), "t", &a.image, 5), E_FAIL);
    EXPECT_EQ(DecodeTga(tga.data(), tga.size(), "t", &b.image, 5), E_FAIL);
    EXPECT_EQ(DecodeJpeg(jpg.data(), jpg.size(), "t", &c.image, 5), E_FAIL);
    EXPECT_EQ(DecodeBmpAlpha(alpha.data(), alpha.size(), "t", &f.image, 5), E_FAIL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(DecodeBmp(bmp.data(), bmp.size(), "t", &d.image, 6), S_OK);
    EXPECT_EQ(DecodeTga(tga.data(), tga.size(), "t", &e.image, 6), S_OK);
    EXPECT_EQ(DecodeBmpAlpha(alpha.data(), alpha.size(), "t", &g.image, 6), S_OK);
}

}  // namespace
