// The state cache: a draw that changes nothing reaches GL with no state call,
// and a changed state costs calls again.
#include "platform/gl_stats.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// The device fixture, under this file's own suite name.
using DeviceCacheTest = DeviceTest;
TEST_F(DeviceCacheTest, RepeatedDrawsWithUnchangedStatesMakeNoStateCalls) {
    ClearAll(0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->BeginScene();
    DrawRect(0, 0, 10, 10, 0xFFFFFFFF);
    platform::GlCallCounts before = platform::GetGlCallCounts();
    DrawRect(20, 0, 30, 10, 0xFFFFFFFF);
    DrawRect(40, 0, 50, 10, 0xFFFFFFFF);
    platform::GlCallCounts after = platform::GetGlCallCounts();
    EXPECT_EQ(after.made, before.made);
    EXPECT_GT(after.skipped, before.skipped);
    // Setting a state to the value it has is no change either.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawRect(60, 0, 70, 10, 0xFFFFFFFF);
    EXPECT_EQ(platform::GetGlCallCounts().made, after.made);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    DrawRect(80, 0, 90, 10, 0xFFFFFFFF);
    EXPECT_GT(platform::GetGlCallCounts().made, after.made);
    device->EndScene();
    EXPECT_EQ(Pixel(ReadPixels(), 65, 5), 0xFFFFFFu);
}

}  // namespace
}  // namespace lockstep_test
