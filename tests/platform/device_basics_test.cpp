// Set-up, presentation and coverage: the calls the show's display set-up makes
// and the pictures the simplest draws give.
#include <algorithm>

#include "platform/gl_context.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// The device fixture, under this file's own suite name.
using DeviceBasicsTest = DeviceTest;
// The loader refuses larger pictures against this figure, so it must be one the
// GL driver can make: 4096, or the driver's own limit when that is lower.
TEST_F(DeviceBasicsTest, CapsNameTheLargestTextureWithinTheDriversLimit) {
    EXPECT_EQ(device->GetCaps(nullptr), DDERR_INVALIDPARAMS);
    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
    GLint driver = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driver);
    ASSERT_GT(driver, 0);
    EXPECT_EQ(caps.dwMaxTextureWidth, std::min<DWORD>(4096, static_cast<DWORD>(driver)));
    EXPECT_EQ(caps.dwMaxTextureHeight, caps.dwMaxTextureWidth);
    EXPECT_EQ(caps.dwMinTextureWidth, 1u);
}

TEST_F(DeviceBasicsTest, ClearFillsTheWholeTargetWithTheColour) {
    ClearAll(0x00336699);
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0x336699u);
    EXPECT_EQ(Pixel(pixels, 639, 479), 0x336699u);
    EXPECT_EQ(Pixel(pixels, 320, 240), 0x336699u);
}

TEST_F(DeviceBasicsTest, FullScreenQuadCoversExactlyTheViewport) {
    ClearAll(0x00000000);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawRect(0, 0, 640, 480, 0xFFFFFFFF);
    device->EndScene();
    auto pixels = ReadPixels();
    int uncovered = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            uncovered += Pixel(pixels, x, y) != 0xFFFFFFu;
    EXPECT_EQ(uncovered, 0);
}

TEST_F(DeviceBasicsTest, PixelAlignedQuadCoversItsPixelsAndNoMore) {
    ClearAll(0x00000000);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawRect(100, 50, 200, 150, 0xFFFF0000);
    device->EndScene();
    auto pixels = ReadPixels();
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool red = Pixel(pixels, x, y) == 0xFF0000u;
            bool within = x >= 100 && x < 200 && y >= 50 && y < 150;
            inside += within && red;
            outside += !within && red;
        }
    EXPECT_EQ(inside, 100 * 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(DeviceBasicsTest, FlipInHiddenModeSucceedsAndKeepsThePicture) {
    ClearAll(0x00123456);
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 10, 10), 0x123456u);
}

}  // namespace
}  // namespace lockstep_test
