// Handing draws over to the rasteriser early changes when pixels are made,
// never which: a paced run must leave exactly the picture of an unpaced one.
// Merging is off, so that each quad is a GL draw of its own and a hand-over
// falls between two of them, not only after the one draw they would merge into.
#include "platform/device.h"
#include "platform/frame_measure.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

constexpr int kQuads = 200;

class PacingTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        platform::SetDrawMerging(false);
    }
    void TearDown() override {
        platform::SetDrawMerging(true);
        DeviceTest::TearDown();
    }

    platform::RasterPacing& Pacing() { return static_cast<platform::Device*>(device)->Pacing(); }

    // Quads of one step of blue and green each, added over each other, all
    // covering the middle and each a little further out than the last.
    std::vector<uint32_t> DrawAddedQuads(bool paced) {
        Pacing().Start(paced);
        ClearAll(0);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device->BeginScene();
        const uint64_t glDraws = platform::GlDrawCount();
        for (int i = 0; i < kQuads; ++i) {
            const float r = 10.0f + static_cast<float>(i);
            DrawRect(320.0f - r, 240.0f - r, 320.0f + r * 1.5f, 240.0f + r, 0x00000101);
        }
        device->EndScene();
        EXPECT_EQ(platform::GlDrawCount() - glDraws, static_cast<uint64_t>(kQuads))
            << "each quad is drawn alone";
        return ReadPixels();
    }
};

TEST_F(PacingTest, PacedDrawsLeaveThePictureOfUnpacedOnes) {
    const std::vector<uint32_t> unpaced = DrawAddedQuads(false);
    EXPECT_EQ(Pacing().Flushes(), 0u);
    const std::vector<uint32_t> paced = DrawAddedQuads(true);
    EXPECT_GT(Pacing().Flushes(), 0u) << "the quads were never handed over early";
    ASSERT_EQ(paced.size(), unpaced.size());
    EXPECT_EQ(Pixel(paced, 320, 240), static_cast<uint32_t>(kQuads * 0x000101));
    size_t differing = 0;
    for (size_t i = 0; i < paced.size(); ++i)
        differing += (paced[i] & 0xFFFFFF) != (unpaced[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace lockstep_test
