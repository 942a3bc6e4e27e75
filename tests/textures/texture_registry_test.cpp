// The registry and the alpha maps on the real device: sizes, the stretch over the
// whole texture, exact-path keys, refusals that register nothing, alpha written in
// blocks, alpha-only textures, and the release of every reference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/fresh_reports.h"
#include "tests/support/pictures.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_writer.h"
#include "tools/writers/picture.h"
#include "tools/writers/tga_writer.h"

namespace {

using test_support::ChannelDistance;
using test_support::kBlue;
using test_support::kGreen;
using test_support::kGrey;
using test_support::kRed;
using test_support::Quadrants;
using test_support::RealDevice;

DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    RealDevice::Clear(&desc);
    surface->GetSurfaceDesc(&desc);
    return desc;
}

int RegistryLength() {
    int n = 0;
    for (TextureNode* node = gTextureRegistry.head; node != nullptr; node = node->next)
        ++n;
    return n;
}

class Registry : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d_.ok()) << d_.failure();
        folder_ = std::filesystem::temp_directory_path() /
                  ("lockstep-registry-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "textures");
        platform::SetDataFolder(folder_.string());
        ASSERT_EQ(gTextureRegistry.head, nullptr);
    }
    void TearDown() override {
        // The registry's surfaces go before the device they were made on.
        ReleaseTextures();
        std::filesystem::remove_all(folder_);
    }
    // Writes data/textures/<name>; returns the show's name for it.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        writers::WriteFileBytes(folder_ / "textures" / name, bytes);
        return "data\\textures\\" + name;
    }

    RealDevice d_;
    std::filesystem::path folder_;
};

TEST_F(Registry, SixHundredFortyByFourEightyBecomesOneThousandTwentyFourSquareStretched) {
    const std::string path = Put("wide.bmp", writers::EncodeBmp24(Quadrants(640, 480)));
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
    IDirectDrawSurface7* texture = FindTexture(path.c_str());
    ASSERT_NE(texture, nullptr);
    const DDSURFACEDESC2 desc = DescOf(texture);
    EXPECT_EQ(desc.dwWidth, 1024u);
    EXPECT_EQ(desc.dwHeight, 1024u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_NE(desc.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS, 0u);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE, 0u);
    EXPECT_NE(desc.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE, 0u);
    const std::vector<uint32_t> texels = RealDevice::ReadSurface(texture);
    ASSERT_EQ(texels.size(), 1024u * 1024u);
    // The whole image covers the whole texture: each quadrant fills a quarter,
    // right up to the corners.
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{2, 2, kRed},     {256, 256, kRed},  {1021, 2, kGreen},   {768, 256, kGreen},
                  {2, 1021, kBlue}, {256, 768, kBlue}, {1021, 1021, kGrey}, {768, 768, kGrey},
                  {500, 500, kRed}, {524, 524, kGrey}};
    for (const auto& p : probes) {
        const uint32_t got = texels[p.y * 1024 + p.x];
        EXPECT_LE(ChannelDistance(got, p.colour), 4) << p.x << "," << p.y << " " << std::hex << got;
        EXPECT_EQ(got >> 24, 0u) << "a 24-bit bitmap carries no alpha";
    }
}

TEST_F(Registry, TwoHundredFiftySixSquareKeepsItsSizeAndItsTexels) {
    const writers::Picture picture = Quadrants(256, 256);
    const std::string path = Put("square.tga", writers::EncodeTga32(picture));
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
    IDirectDrawSurface7* texture = FindTexture(path.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(DescOf(texture).dwWidth, 256u);
    EXPECT_EQ(DescOf(texture).dwHeight, 256u);
    const std::vector<uint32_t> texels = RealDevice::ReadSurface(texture);
    ASSERT_EQ(texels.size(), picture.pixels.size());
    for (size_t i = 0; i < texels.size(); ++i)
        ASSERT_EQ(texels[i], picture.pixels[i]) << i;
}

TEST_F(Registry, PowerOfTwoWithoutSquareKeepsTheAspect) {
    const std::string path = Put("strip.bmp", writers::EncodeBmp24(Quadrants(100, 20)));
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(LoadTextureSurface(path.c_str(), &texture, d_.device, TEX_POW2, 0), S_OK);
    EXPECT_EQ(DescOf(texture).dwWidth, 128u);
    EXPECT_EQ(DescOf(texture).dwHeight, 32u);
    texture->Release();
    ASSERT_EQ(LoadTextureSurface(path.c_str(), &texture, d_.device, 0, 0), S_OK);
    EXPECT_EQ(DescOf(texture).dwWidth, 100u);
    EXPECT_EQ(DescOf(texture).dwHeight, 20u);
    texture->Release();
    EXPECT_EQ(gTextureRegistry.head, nullptr);  // not entered in the registry
}

TEST_F(Registry, PathsThatDifferInCaseAreTwoEntriesAndTheExtensionIgnoresCase) {
    Put("fg_Blobs.jpg", writers::EncodeJpeg(Quadrants(64, 64)));
    const char* original = "data\\textures\\fg_Blobs.jpg";
    const char* shouted = "data\\textures\\FG_BLOBS.JPG";
    ASSERT_EQ(LoadTexture(original, d_.device, kTextureFlags), S_OK);
    ASSERT_EQ(LoadTexture(shouted, d_.device, kTextureFlags), S_OK);
    EXPECT_EQ(RegistryLength(), 2);
    IDirectDrawSurface7* a = FindTexture(original);
    IDirectDrawSurface7* b = FindTexture(shouted);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(FindTexture("data\\textures\\fg_blobs.jpg"), nullptr);
    // Pushed at the head: the newest first.
    EXPECT_STREQ(gTextureRegistry.head->name, shouted);
}

TEST_F(Registry, LoadingARegisteredPathAgainDoesNothingWhateverTheFlags) {
    const std::string path = Put("once.bmp", writers::EncodeBmp24(Quadrants(8, 8)));
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
    IDirectDrawSurface7* first = FindTexture(path.c_str());
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, 0), S_OK);
    EXPECT_EQ(FindTexture(path.c_str()), first);
    EXPECT_EQ(RegistryLength(), 1);
    EXPECT_EQ(DescOf(first).dwWidth, 8u);
}

TEST_F(Registry, RefusedLoadsRegisterNothing) {
    writers::WriteFileBytes(folder_ / "textures" / "picture.png", {0x89, 'P', 'N', 'G'});
    Put("noextension", writers::EncodeBmp24(Quadrants(4, 4)));
    Put("broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
    Put("grey.jpg", writers::EncodeJpegGrey(writers::MakeAlphaMap(8, 8, 9)));
    Put("deep.tga", writers::EncodeTga(Quadrants(4, 4), 24));
    const char* paths[] = {"data\\textures\\picture.png", "data\\textures\\noextension",
                           "data\\textures\\missing.bmp", "data\\textures\\broken.jpg",
                           "data\\textures\\grey.jpg",    "data\\textures\\deep.tga"};
    testing::internal::CaptureStderr();
    for (const char* path : paths) {
        EXPECT_EQ(LoadTexture(path, d_.device, kTextureFlags), E_FAIL) << path;
        EXPECT_EQ(FindTexture(path), nullptr) << path;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gTextureRegistry.head, nullptr);
}

TEST_F(Registry, PathOfSeventyNineCharactersIsStoredWhole) {
    const std::string prefix = "data\\textures\\";
    const std::string name = std::string(79 - prefix.size() - 4, 'n') + ".bmp";
    const std::string path = Put(name, writers::EncodeBmp24(Quadrants(4, 4)));
    ASSERT_EQ(path.size(), 79u);
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
    ASSERT_NE(gTextureRegistry.head, nullptr);
    EXPECT_EQ(std::string(gTextureRegistry.head->name), path);
    EXPECT_NE(FindTexture(path.c_str()), nullptr);
    // One more character is refused before the file is looked at.
    const std::string longer = Put("m" + name, writers::EncodeBmp24(Quadrants(4, 4)));
    ASSERT_EQ(longer.size(), 80u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadTexture(longer.c_str(), d_.device, kTextureFlags), E_FAIL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(RegistryLength(), 1);
}

TEST_F(Registry, AlphaMapIntoATextureTwiceItsSizeGivesTwoByTwoBlocks) {
    const writers::Picture picture = Quadrants(512, 512);
    const std::string path = Put("big.tga", writers::EncodeTga32(picture));
    writers::AlphaMap map = writers::MakeAlphaMap(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            map.values[y * 256 + x] = static_cast<uint8_t>(x ^ (y * 3));
    const std::string alphaPath = Put("big_alpha.bmp", writers::EncodeBmpAlpha(map));
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
    IDirectDrawSurface7* texture = FindTexture(path.c_str());
    ASSERT_EQ(LoadAlphaMap(alphaPath.c_str(), &texture, d_.device, 0), S_OK);
    EXPECT_EQ(texture, FindTexture(path.c_str()));
    const std::vector<uint32_t> texels = RealDevice::ReadSurface(texture);
    ASSERT_EQ(texels.size(), 512u * 512u);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint32_t t = texels[y * 512 + x];
            ASSERT_EQ(t >> 24, map.values[(y / 2) * 256 + x / 2]) << x << "," << y;
            ASSERT_EQ(t & 0x00FFFFFFu, picture.pixels[y * 512 + x] & 0x00FFFFFFu) << x << "," << y;
        }
}

TEST_F(Registry, AlphaMapIntoASixteenBitTextureFails) {
    const std::string path = Put("flat.bmp", writers::EncodeBmp24(Quadrants(16, 16)));
    const std::string alphaPath =
        Put("flat_alpha.bmp", writers::EncodeBmpAlpha(writers::MakeAlphaMap(16, 16, 200)));
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(LoadTextureSurface(path.c_str(), &texture, d_.device, TEX_FORMAT_KIND, 5), S_OK);
    ASSERT_EQ(DescOf(texture).ddpfPixelFormat.dwRGBBitCount, 16u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadAlphaMap(alphaPath.c_str(), &texture, d_.device, 0), E_FAIL);
    testing::internal::GetCapturedStderr();
    texture->Release();
}

TEST_F(Registry, AlphaOnlyTextureIsBlackWithTheMapAsAlpha) {
    writers::AlphaMap map = writers::MakeAlphaMap(4, 4);
    for (int i = 0; i < 16; ++i)
        map.values[i] = static_cast<uint8_t>(i * 17);
    const std::string alphaPath = Put("glow_alpha.bmp", writers::EncodeBmpAlpha(map));
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(LoadAlphaMap(alphaPath.c_str(), &texture, d_.device, kAlphaOnlyFlags), S_OK);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(DescOf(texture).ddpfPixelFormat.dwRGBBitCount, 32u);
    const std::vector<uint32_t> texels = RealDevice::ReadSurface(texture);
    ASSERT_EQ(texels.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], static_cast<uint32_t>(i * 17) << 24) << i;
    // A slot that already holds a texture is refused and keeps it.
    IDirectDrawSurface7* again = texture;
    EXPECT_EQ(LoadAlphaMap(alphaPath.c_str(), &again, d_.device, kAlphaOnlyFlags), E_FAIL);
    EXPECT_EQ(again, texture);
    texture->Release();
    // Writing into an empty slot is refused too.
    IDirectDrawSurface7* empty = nullptr;
    EXPECT_EQ(LoadAlphaMap(alphaPath.c_str(), &empty, d_.device, 0), E_FAIL);
    EXPECT_EQ(empty, nullptr);
}

TEST_F(Registry, AlphaOnlyTextureTakesAPowerOfTwoSquareSize) {
    const std::string alphaPath =
        Put("wide_alpha.bmp", writers::EncodeBmpAlpha(writers::MakeAlphaMap(40, 9, 128)));
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(LoadAlphaMap(alphaPath.c_str(), &texture, d_.device, kAlphaOnlyFlags), S_OK);
    EXPECT_EQ(DescOf(texture).dwWidth, 64u);
    EXPECT_EQ(DescOf(texture).dwHeight, 64u);
    // A flat map stays flat whatever the stretch filtering.
    for (uint32_t t : RealDevice::ReadSurface(texture))
        ASSERT_EQ(t, 0x80000000u);
    texture->Release();
}

TEST_F(Registry, JpegTexelsHaveAlphaZeroUntilAMapIsWritten) {
    const std::string path = Put("photo.jpg", writers::EncodeJpeg(Quadrants(32, 32), 95));
    ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
    const std::vector<uint32_t> texels = RealDevice::ReadSurface(FindTexture(path.c_str()));
    ASSERT_EQ(texels.size(), 32u * 32u);
    for (uint32_t t : texels)
        ASSERT_EQ(t >> 24, 0u);
    EXPECT_LE(ChannelDistance(texels[4 * 32 + 4], kRed), 8);
    EXPECT_LE(ChannelDistance(texels[28 * 32 + 28], kGrey), 8);
}

TEST_F(Registry, ReleaseTexturesDropsEveryReferenceAndEmptiesTheRegistry) {
    std::vector<IDirectDrawSurface7*> held;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        const std::string path = Put(name, writers::EncodeBmp24(Quadrants(4, 4)));
        ASSERT_EQ(LoadTexture(path.c_str(), d_.device, kTextureFlags), S_OK);
        IDirectDrawSurface7* surface = FindTexture(path.c_str());
        surface->AddRef();
        held.push_back(surface);
    }
    ReleaseTextures();
    EXPECT_EQ(gTextureRegistry.head, nullptr);
    EXPECT_EQ(FindTexture("data\\textures\\a.bmp"), nullptr);
    // Our references are the last ones left.
    for (IDirectDrawSurface7* surface : held)
        EXPECT_EQ(surface->Release(), 0u);
    ReleaseTextures();  // a second call finds nothing
}

// Runs at exit after the registry's own handler (handlers run last registered
// first, and this one is registered before the first texture): the registry must
// be empty by then.
void CheckRegistryEmptiedAtExit() {
    if (gTextureRegistry.head != nullptr)
        std::_Exit(5);
}

TEST(RegistryAtExit, TexturesOutliveTheDeviceAndAreReleasedAtProgramExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lockstep-exit-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "textures");
    writers::WriteFileBytes(folder / "textures" / "kept.bmp",
                            writers::EncodeBmp24(Quadrants(8, 8)));
    EXPECT_EXIT(
        {
            platform::SetDataFolder(folder.string());
            std::atexit(CheckRegistryEmptiedAtExit);
            {
                RealDevice d;
                if (!d.ok())
                    std::_Exit(3);
                if (LoadTexture("data\\textures\\kept.bmp", d.device, kTextureFlags) != S_OK)
                    std::_Exit(4);
            }  // the display objects go first, as when the show closes
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
