// Set-up, presentation and coverage: the calls the show's display set-up makes
// and the pictures the simplest draws give.
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

TEST_F(DeviceTest, ClearFillsTheWholeTargetWithTheColour) {
    ClearAll(0x00336699);
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 0, 0), 0x336699u);
    EXPECT_EQ(Pixel(pixels, 639, 479), 0x336699u);
    EXPECT_EQ(Pixel(pixels, 320, 240), 0x336699u);
}

TEST_F(DeviceTest, FullScreenQuadCoversExactlyTheViewport) {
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

TEST_F(DeviceTest, PixelAlignedQuadCoversItsPixelsAndNoMore) {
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

TEST_F(DeviceTest, FlipInHiddenModeSucceedsAndKeepsThePicture) {
    ClearAll(0x00123456);
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
    auto pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 10, 10), 0x123456u);
}

}  // namespace
}  // namespace lockstep_test
