// The device-free half of the texture code: format choice over an offered list,
// the 16-bit packings, the conversion in place, alpha expansion and resampling,
// and the registry's refusals that come before any device call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "textures/texture_registry.h"

namespace {

// Zeroing the whole structure first gives every field not assigned here a known value, so two
// formats can be compared byte for byte with memcmp. The masks are passed in the order red, green,
// blue, alpha, and a mask of 0 means the channel is absent.
DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a,
                     DWORD fourCC = 0) {
    DDPIXELFORMAT f;
    std::memset(&f, 0, sizeof f);
    f.dwSize = sizeof f;
    f.dwFlags = flags;
    f.dwFourCC = fourCC;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// These constants are built at start-up in the order they are written, so they must stay above
// kOffered, which copies them.
const DDPIXELFORMAT kArgb8888 =
    Format(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
const DDPIXELFORMAT kXrgb8888 = Format(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0);
const DDPIXELFORMAT kArgb1555 =
    Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
const DDPIXELFORMAT kXrgb1555 = Format(DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0);
const DDPIXELFORMAT kRgb565 = Format(DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0);
// Sixteen bits with alpha, like kArgb1555, but with four alpha bits. It stands before kArgb1555 in
// kOffered, so kind 2 must look past the bit count and the alpha flag to skip it.
const DDPIXELFORMAT kArgb4444 = Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000);
const DDPIXELFORMAT kPalette8 = Format(DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0);
// Bit count, masks and alpha flag equal those of kArgb8888. Only the luminance flag in place of
// DDPF_RGB tells them apart, and kind 1 must not take this one.
const DDPIXELFORMAT kLuminanceAlpha =
    Format(DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
// The two bump formats carry the masks of kXrgb8888, so a choice by masks alone would stop here
// for kind 4.
const DDPIXELFORMAT kBumpDuDv = Format(DDPF_BUMPDUDV, 32, 0xFF0000, 0xFF00, 0xFF, 0);
const DDPIXELFORMAT kBumpLuminance = Format(DDPF_BUMPLUMINANCE, 32, 0xFF0000, 0xFF00, 0xFF, 0);
const DDPIXELFORMAT kFourCCAlpha =
    Format(DDPF_FOURCC | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x31545844);

// Runs the callback over formats in order as EnumTextureFormats would; returns
// the index chosen, or -1.
int Choose(const std::vector<DDPIXELFORMAT>& offered, int32_t kind, DDPIXELFORMAT* chosen) {
    FormatRequest request;
    request.destination = chosen;
    request.kind = kind;
    for (size_t i = 0; i < offered.size(); ++i) {
        // The callback takes a pointer it could write through, so it gets a copy and the offered
        // list stays as it was for the later comparison.
        DDPIXELFORMAT copy = offered[i];
        // D3DENUMRET_CANCEL ends a real enumeration, so it has to come together with found set to
        // 1. A found flag without the cancel would let a later format overwrite the choice.
        if (ChooseTextureFormat(&copy, &request) == D3DENUMRET_CANCEL) {
            EXPECT_EQ(request.found, 1);
            return static_cast<int>(i);
        }
        EXPECT_EQ(request.found, 0);
    }
    return -1;
}

struct KindCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int32_t kind;
    int expected;  // index into kOffered, or -1
};

// The rejected kinds first, so the first acceptable one is chosen after them.
const std::vector<DDPIXELFORMAT> kOffered = {
    kPalette8, kLuminanceAlpha, kBumpDuDv, kBumpLuminance, kFourCCAlpha, kArgb4444,
    kRgb565,   kXrgb1555,       kArgb1555, kXrgb8888,      kArgb8888};

class ChooseTextureFormatKinds : public testing::TestWithParam<KindCase> {};

TEST_P(ChooseTextureFormatKinds, TakesTheFirstAcceptableFormatInOrder) {
    DDPIXELFORMAT chosen;
    // The 0xCD fill makes the memcmp below meaningful: it can match only if the callback has
    // written the entire structure.
    std::memset(&chosen, 0xCD, sizeof chosen);
    const int index = Choose(kOffered, GetParam().kind, &chosen);
    EXPECT_EQ(index, GetParam().expected);
    if (index >= 0) {
        EXPECT_EQ(std::memcmp(&chosen, &kOffered[index], sizeof chosen), 0);
    }
}

// Each expected value is an index into kOffered, so inserting or moving a format there shifts this
// table too. Kind 1 gives 10 because the earlier 32-bit entries with alpha, 1 and 4, are luminance
// and FourCC. Kinds 0 and 6 lie just outside the range that matches.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseTextureFormatKinds,
    testing::Values(KindCase{"Kind1Argb8888", 1, 10}, KindCase{"Kind2Argb1555", 2, 8},
                    KindCase{"Kind3Xrgb1555", 3, 7}, KindCase{"Kind4Xrgb8888", 4, 9},
                    KindCase{"Kind5Rgb565", 5, 6}, KindCase{"Kind0MatchesNothing", 0, -1},
                    KindCase{"Kind6MatchesNothing", 6, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChooseTextureFormat, FirstOfTwoAcceptableFormatsWins) {
    DDPIXELFORMAT other = kArgb8888;
    other.dwRBitMask = 0xFF;  // a BGRA order, still 32 bits with alpha
    other.dwBBitMask = 0xFF0000;
    DDPIXELFORMAT chosen;
    // Both formats satisfy kind 1, so index 0 shows that the offered order decides and that the
    // order of the colour masks plays no part.
    EXPECT_EQ(Choose({other, kArgb8888}, 1, &chosen), 0);
    EXPECT_EQ(chosen.dwRBitMask, 0xFFu);
}

TEST(ChooseTextureFormat, MissingPointersGoOn) {
    FormatRequest request;
    request.kind = 1;
    DDPIXELFORMAT f = kArgb8888;
    // D3DENUMRET_OK means carry on with the next format, so a missing argument counts as no match
    // and leaves found at 0.
    EXPECT_EQ(ChooseTextureFormat(nullptr, &request), D3DENUMRET_OK);
    EXPECT_EQ(ChooseTextureFormat(&f, nullptr), D3DENUMRET_OK);
    EXPECT_EQ(request.found, 0);
}

TEST(CountBits, CountsSetBits) {
    EXPECT_EQ(CountBits(0), 0);
    // Five bits here against six in the next mask: the width of green is what separates 565 from
    // 555.
    EXPECT_EQ(CountBits(0xF800), 5);
    EXPECT_EQ(CountBits(0x7E0), 6);
    EXPECT_EQ(CountBits(0xFFFFFFFFu), 32);
    EXPECT_EQ(CountBits(0x80000001u), 2);
}

TEST(Pack, FiveSixFiveAndFiveFiveFive) {
    // Red 0xFF, green 0x80, blue 0x08: 565 = 11111 100000 00001, 555 = 11111 10000 00001.
    EXPECT_EQ(Pack565(0x00FF8008u), 0xFC01);
    EXPECT_EQ(Pack555(0x00FF8008u), 0x7E01);
    EXPECT_EQ(Pack565(0xFFFFFFFFu), 0xFFFF);
    // The top bit stays clear even though the source alpha is 0xFF, so a 555 word never carries
    // alpha.
    EXPECT_EQ(Pack555(0xFFFFFFFFu), 0x7FFF);
    EXPECT_EQ(Pack565(0xFF000000u), 0x0000);  // alpha is dropped
    // 0x07 shifted right by three is 0 in each channel. This holds for 555 only, since 565 keeps
    // six bits of green and 0x07 >> 2 would leave 1.
    EXPECT_EQ(Pack555(0x00070707u), 0x0000);  // the low three bits go
}

Image MakeImage(std::vector<uint32_t> words, int width, int height) {
    Image image;
    // The pixels come from malloc because the image owns them from here on, and each test hands
    // them back through FreeImage. The word count is expected to equal width times height.
    image.pixels = static_cast<uint32_t*>(std::malloc(words.size() * sizeof(uint32_t)));
    std::memcpy(image.pixels, words.data(), words.size() * sizeof(uint32_t));
    image.width = width;
    image.height = height;
    return image;
}

TEST(ConvertToSurfaceFormat, ThirtyTwoBitsLeavesTheWords) {
    Image image = MakeImage({0x12345678, 0x9ABCDEF0}, 2, 1);
    EXPECT_EQ(ConvertToSurfaceFormat(&image, &kArgb8888), S_OK);
    EXPECT_EQ(image.pixels[0], 0x12345678u);
    EXPECT_EQ(image.pixels[1], 0x9ABCDEF0u);
    FreeImage(&image);
}

TEST(ConvertToSurfaceFormat, SixteenBitsPacksWordsTwoBytesApart) {
    const std::vector<uint32_t> words = {0x00FF8008, 0xFFFFFFFF, 0x00000000, 0x00F8F8F8,
                                         0x00102030};
    for (const DDPIXELFORMAT* format : {&kRgb565, &kXrgb1555}) {
        // The conversion overwrites its own source, so each format starts from a fresh image.
        Image image = MakeImage(words, 5, 1);
        ASSERT_EQ(ConvertToSurfaceFormat(&image, format), S_OK);
        const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels);
        for (size_t i = 0; i < words.size(); ++i) {
            // Packed pixel i sits at byte 2i, although its source word began at byte 4i, so five
            // pixels shrink from 20 bytes to 10. The value is put together low byte first, as the
            // surface stores it.
            const uint16_t got = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            const uint16_t want = format == &kRgb565 ? Pack565(words[i]) : Pack555(words[i]);
            EXPECT_EQ(got, want) << i;
        }
        // The width still counts pixels, not the 32-bit words that the packed row now fills.
        EXPECT_EQ(image.width, 5);
        FreeImage(&image);
    }
}

TEST(ConvertToSurfaceFormat, OtherLayoutsFail) {
    // The first has 16 bits but neither the 565 nor the 555 masks, and the second has 8 bits. A
    // matching bit count alone is therefore not enough.
    for (const DDPIXELFORMAT* format : {&kArgb4444, &kPalette8}) {
        Image image = MakeImage({1, 2}, 2, 1);
        EXPECT_EQ(ConvertToSurfaceFormat(&image, format), E_FAIL);
        // A failed conversion leaves the pixels with the caller, who still has to free them.
        FreeImage(&image);
    }
}

AlphaImage MakeMap(int width, int height, const std::function<uint8_t(int, int)>& value) {
    AlphaImage map;
    // One byte per value with no padding between rows, so (x, y) lies at y * width + x. The buffer
    // belongs to the map.
    map.values = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height));
    map.width = width;
    map.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.values[y * width + x] = value(x, y);
    return map;
}

TEST(ExpandAlpha, EachByteBecomesTheTopByteOfABlackWord) {
    AlphaImage map = MakeMap(3, 1, [](int x, int) { return static_cast<uint8_t>(x * 100); });
    Image words;
    ASSERT_EQ(ExpandAlpha(&map, &words), S_OK);
    // ExpandAlpha uses up the map and clears its pointer, which is why only the words are freed at
    // the end.
    EXPECT_EQ(map.values, nullptr);
    ASSERT_EQ(words.width, 3);
    ASSERT_EQ(words.height, 1);
    EXPECT_EQ(words.pixels[0], 0x00000000u);
    // The second value is 100, or 0x64, moved into the top byte over zero colour.
    EXPECT_EQ(words.pixels[1], 0x64000000u);
    EXPECT_EQ(words.pixels[2], 0xC8000000u);
    FreeImage(&words);
}

TEST(ResampleAlpha, DoublingGivesTwoByTwoBlocks) {
    AlphaImage map =
        MakeMap(256, 256, [](int x, int y) { return static_cast<uint8_t>(x * 3 + y * 7); });
    // The pattern passes 255 and wraps, which does no harm because the expected value goes through
    // the same cast. Texel (5, 3), for example, must equal source (2, 1), which is 2 * 3 + 7 = 13.
    ASSERT_EQ(ResampleAlpha(&map, 512, 512), S_OK);
    ASSERT_EQ(map.width, 512);
    ASSERT_EQ(map.height, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(map.values[y * 512 + x], static_cast<uint8_t>((x / 2) * 3 + (y / 2) * 7))
                << x << "," << y;
    FreeImage(&map);
}

TEST(ResampleAlpha, ShrinkingTruncatesTheRunningSums) {
    // 5 -> 2 columns: step 2.5, sources 0 and trunc(2.5) = 2. 3 -> 2 rows: step 1.5,
    // sources 0 and 1.
    AlphaImage map = MakeMap(5, 3, [](int x, int y) { return static_cast<uint8_t>(10 * y + x); });
    ASSERT_EQ(ResampleAlpha(&map, 2, 2), S_OK);
    // Each value spells its source as ten times the row plus the column, so the 12 below reads as
    // row 1, column 2. Rounding instead of truncating would pick column 3 or row 2.
    EXPECT_EQ(map.values[0], 0);
    EXPECT_EQ(map.values[1], 2);
    EXPECT_EQ(map.values[2], 10);
    EXPECT_EQ(map.values[3], 12);
    FreeImage(&map);
}

TEST(ResampleAlpha, SameSizeChangesNothing) {
    AlphaImage map = MakeMap(2, 2, [](int x, int y) { return static_cast<uint8_t>(x + 2 * y); });
    const uint8_t* before = map.values;
    ASSERT_EQ(ResampleAlpha(&map, 2, 2), S_OK);
    // An equal pointer shows that no new buffer was made.
    EXPECT_EQ(map.values, before);
    EXPECT_EQ(map.values[3], 3);
    FreeImage(&map);
}

TEST(InitSurfaceDesc, ZeroesAndSetsTheSizes) {
    DDSURFACEDESC2 desc;
    // Filling with 0xAB first means the zeros checked below must have been written by
    // InitSurfaceDesc.
    std::memset(&desc, 0xAB, sizeof desc);
    InitSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwSize, 124u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwSize, 32u);
    EXPECT_EQ(desc.dwFlags, 0u);
    EXPECT_EQ(desc.lpSurface, nullptr);
    EXPECT_EQ(desc.ddsCaps.dwCaps, 0u);
    EXPECT_EQ(desc.dwTextureStage, 0u);
}

TEST(GetDirectDraw, NoDeviceGivesNone) {
    EXPECT_EQ(GetDirectDraw(nullptr), nullptr);
}

TEST(LoadTexture, PathOfEightyCharactersIsRefusedBeforeAnythingElse) {
    // The folder prefix takes 14 characters and the extension 4, which leaves 62 letters to reach
    // 80.
    const std::string path = "data\\textures\\" + std::string(80 - 14 - 4, 'a') + ".jpg";
    ASSERT_EQ(path.size(), 80u);
    testing::internal::CaptureStderr();
    // No device: the refusal must come from the length alone.
    EXPECT_EQ(LoadTexture(path.c_str(), nullptr, kTextureFlags), E_FAIL);
    const std::string err = testing::internal::GetCapturedStderr();
    // E_FAIL could also stem from the missing device, so the message is what proves that the
    // length was the reason.
    EXPECT_NE(err.find("80 characters"), std::string::npos) << err;
    EXPECT_EQ(FindTexture(path.c_str()), nullptr);
}

TEST(LoadTextureSurface, NoDeviceFails) {
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(LoadTextureSurface("data\\gfx\\loading.jpg", &surface, nullptr, kTextureFlags, 0),
              E_FAIL);
    // On failure the caller's slot still holds null, so it can be tested before use.
    EXPECT_EQ(surface, nullptr);
}

}  // namespace
