// The depth test against what the Z-buffer holds: after clears over all of it
// or part of it, after draws that write depth and draws that only read it.
#include <ostream>
#include <vector>

#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

// kAttachFirst and kAttachSecond attach the fixture's Z-buffer or a second
// one to the target being drawn; kRetarget sets that same target again.
enum class Act { kClear, kClearLeft, kDraw, kDrawLeft, kAttachFirst, kAttachSecond, kRetarget };

// One action on the Z-buffer or the picture. A clear reads only z; func, write and color matter to
// draws alone, and the attach and retarget steps read none of them.
struct Step {
    Act act;
    float z = 0.0f;
    DWORD func = D3DCMP_LESSEQUAL;
    bool write = false;
    D3DCOLOR color = 0;
};

// The two sample points lie in the middle of the left and right halves, so a case can give each
// half its own depth history. A value of 0 means the black background shows there.
struct DepthCase {
    const char* name;
    std::vector<Step> steps;
    uint32_t left, right;  // at (160, 240) and (480, 240)
};

// GoogleTest finds this by argument lookup and prints the case's name on failure instead of its
// raw bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

// Alpha is 0 so that the same constants serve as vertex colours and as the 24-bit values Pixel is
// compared with.
constexpr D3DCOLOR kRed = 0x00FF0000u, kGreen = 0x0000FF00u, kBlue = 0x000000FFu;

class DepthTest : public DeviceTest, public ::testing::WithParamInterface<DepthCase> {
  protected:
    // The second buffer exists only if a step asked for it. It is released ahead of the base's own
    // teardown.
    void TearDown() override {
        if (second_ != nullptr)
            second_->Release();
        DeviceTest::TearDown();
    }

    // Makes the second Z-buffer on first use and keeps it, so depths left in it by one step are
    // still there when a later step attaches it again. The format is copied from the fixture's
    // buffer. The attach step checks the result for null.
    LPDIRECTDRAWSURFACE7 Second() {
        if (second_ == nullptr) {
            DDSURFACEDESC2 desc = EmptyDesc();
            EXPECT_EQ(zbuffer->GetSurfaceDesc(&desc), DD_OK);
            second_ = CreateZBuffer(640, 480, desc.ddpfPixelFormat);
        }
        return second_;
    }

    // Carries out one step. A failed ASSERT returns from this function only, so the remaining
    // steps of the case still run.
    void Run(const Step& s) {
        D3DVIEWPORT7 whole{0, 0, 640, 480, 0.0f, 1.0f};
        D3DVIEWPORT7 left{0, 0, 320, 480, 0.0f, 1.0f};
        switch (s.act) {
            case Act::kClear:
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, s.z, 0), D3D_OK);
                break;
            case Act::kClearLeft:
                // A clear without rectangles covers the current viewport, so narrowing it to 320
                // columns clears the left half alone. The full viewport must come back at once, or
                // later draws would be cut to that half too. After 1.0 everywhere and 0.2 on the
                // left, a draw at 0.5 with less-or-equal fails on the left and passes on the
                // right.
                device->SetViewport(&left);
                ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, s.z, 0), D3D_OK);
                device->SetViewport(&whole);
                break;
            case Act::kDraw:
            case Act::kDrawLeft:
                // Both states are set for each draw, since they would otherwise carry over from
                // the step before. The function compares the new depth with the stored one: at 1.0
                // over a buffer cleared to 1.0, less-or-equal passes and less fails.
                device->SetRenderState(D3DRENDERSTATE_ZFUNC, s.func);
                device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, s.write ? TRUE : FALSE);
                // The half-width draw ends at column 320, so it covers the left sample at 160 and
                // not the right one at 480.
                DrawRect(0, 0, s.act == Act::kDraw ? 640.0f : 320.0f, 480, s.color, s.z);
                break;
            case Act::kAttachFirst:
                ASSERT_EQ(back->AddAttachedSurface(zbuffer), DD_OK);
                break;
            case Act::kAttachSecond:
                ASSERT_NE(Second(), nullptr);
                // With 0.2 in the second buffer and 1.0 in the first, green at 0.9 passes against
                // the first; after this swap red at 0.5 must fail against 0.2, so green stays.
                ASSERT_EQ(back->AddAttachedSurface(Second()), DD_OK);
                break;
            case Act::kRetarget:
                ASSERT_EQ(device->SetRenderTarget(back, 0), D3D_OK);
                break;
        }
    }

  private:
    LPDIRECTDRAWSURFACE7 second_ = nullptr;
};

// Only the colour is cleared up front, so the depth contents come from the case's own steps, which
// run in order within one scene. The picture is read once, after the last step.
TEST_P(DepthTest, DrawsWhereTheTestPasses) {
    const DepthCase& c = GetParam();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    for (const Step& s : c.steps)
        Run(s);
    device->EndScene();
    std::vector<uint32_t> pixels = ReadPixels();
    EXPECT_EQ(Pixel(pixels, 160, 240), c.left);
    EXPECT_EQ(Pixel(pixels, 480, 240), c.right);
}

constexpr DWORD kLess = D3DCMP_LESS, kLessEqual = D3DCMP_LESSEQUAL, kGreater = D3DCMP_GREATER,
                kGreaterEqual = D3DCMP_GREATEREQUAL, kAlways = D3DCMP_ALWAYS;

// Take AWrittenZBufferSwappedBack. Both buffers start at 1.0, then blue writes 0.3 into the left
// half of the first. Red at 0.5 passes everywhere against the second buffer. With the first back
// in place, green at 0.5 fails against 0.3 on the left and passes against 1.0 on the right, giving
// red and green. Case names become test names unchanged, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Contents, DepthTest,
    ::testing::Values(DepthCase{"FarPlaneTiesWithTheClearedFar",
                                {{Act::kClear, 1.0f}, {Act::kDraw, 1.0f, kLessEqual, false, kRed}},
                                kRed,
                                kRed},
                      DepthCase{"FarPlaneIsNotNearerThanTheClearedFar",
                                {{Act::kClear, 1.0f}, {Act::kDraw, 1.0f, kLess, false, kRed}},
                                0,
                                0},
                      DepthCase{"BehindANearerClear",
                                {{Act::kClear, 0.3f}, {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                0,
                                0},
                      DepthCase{
                          "GreaterThanAClearedNear",
                          {{Act::kClear, 0.0f}, {Act::kDraw, 0.5f, kGreaterEqual, false, kRed}},
                          kRed,
                          kRed},
                      DepthCase{"NothingIsBeyondTheFar",
                                {{Act::kClear, 1.0f}, {Act::kDraw, 0.5f, kGreater, false, kRed}},
                                0,
                                0},
                      DepthCase{"ReadingDrawsThenAWriterThenAReader",
                                {{Act::kClear, 1.0f},
                                 {Act::kDraw, 0.9f, kLessEqual, false, kGreen},
                                 {Act::kDrawLeft, 0.3f, kLessEqual, true, kBlue},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                kBlue,
                                kRed},
                      DepthCase{"AWriterSetBeforeTheClear",
                                {{Act::kDrawLeft, 0.3f, kLessEqual, true, kBlue},
                                 {Act::kClear, 1.0f},
                                 {Act::kDrawLeft, 0.3f, kLessEqual, true, kBlue},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                kBlue,
                                kRed},
                      DepthCase{"PartOfTheBufferClearedNearer",
                                {{Act::kClear, 1.0f},
                                 {Act::kClearLeft, 0.2f},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                0,
                                kRed},
                      DepthCase{"PartOfTheBufferClearedToTheSameValue",
                                {{Act::kClear, 1.0f},
                                 {Act::kClearLeft, 1.0f},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                kRed,
                                kRed},
                      DepthCase{"AWholeClearAfterAWriter",
                                {{Act::kClear, 1.0f},
                                 {Act::kDrawLeft, 0.3f, kLessEqual, true, kBlue},
                                 {Act::kClear, 1.0f},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                kRed,
                                kRed},
                      // A read-only draw left untested against a buffer cleared to
                      // the far plane must be tested again against one put in its
                      // place that holds nearer depths.
                      DepthCase{"ANearerZBufferAttachedInPlace",
                                {{Act::kAttachSecond},
                                 {Act::kClear, 0.2f},
                                 {Act::kAttachFirst},
                                 {Act::kClear, 1.0f},
                                 {Act::kDraw, 0.9f, kLessEqual, false, kGreen},
                                 {Act::kAttachSecond},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                kGreen,
                                kGreen},
                      DepthCase{"ANearerZBufferAttachedThenTheSameTargetSet",
                                {{Act::kAttachSecond},
                                 {Act::kClear, 0.2f},
                                 {Act::kAttachFirst},
                                 {Act::kClear, 1.0f},
                                 {Act::kDraw, 0.9f, kLessEqual, false, kGreen},
                                 {Act::kAttachSecond},
                                 {Act::kRetarget},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed}},
                                kGreen,
                                kGreen},
                      DepthCase{"AWrittenZBufferSwappedBack",
                                {{Act::kAttachSecond},
                                 {Act::kClear, 1.0f},
                                 {Act::kAttachFirst},
                                 {Act::kClear, 1.0f},
                                 {Act::kDrawLeft, 0.3f, kLessEqual, true, kBlue},
                                 {Act::kAttachSecond},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kRed},
                                 {Act::kAttachFirst},
                                 {Act::kDraw, 0.5f, kLessEqual, false, kGreen}},
                                kRed,
                                kGreen},
                      DepthCase{"AlwaysAfterAWriter",
                                {{Act::kClear, 1.0f},
                                 {Act::kDrawLeft, 0.3f, kLessEqual, true, kBlue},
                                 {Act::kDraw, 0.5f, kAlways, false, kRed}},
                                kRed,
                                kRed}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockstep_test
