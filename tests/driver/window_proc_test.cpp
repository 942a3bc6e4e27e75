// The window procedure's answers to single messages.
#include <gtest/gtest.h>

#include "display/display.h"
#include "driver/driver.h"
#include "platform/win32.h"
#include "tests/support/fake_direct_draw.h"
#include "tests/support/recording_parts.h"

namespace {

// Removes messages as it reads them. Tests use it to see what one call posted, and SetUp uses it
// to throw away what an earlier test left behind.
std::vector<UINT> TakeWaiting() {
    std::vector<UINT> messages;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        messages.push_back(msg.message);
    return messages;
}

class WindowProc : public ::testing::Test {
  protected:
    void SetUp() override {
        gDriver = DriverState{};
        TakeWaiting();
    }
    RecordingParts parts_;
};

struct KeyCase {
    WPARAM key;
    bool closes;
};

// A closing key only posts WM_CLOSE, so the effect is looked for in the queue; the procedure's own
// answer is 0 for closing and other keys alike.
TEST_F(WindowProc, EscapeAndF12CloseOtherKeysDoNot) {
    const KeyCase cases[] = {{VK_ESCAPE, true}, {VK_F12, true}, {'A', false},
                             {0x70, false},     {0x7A, false},  {0x0D, false}};
    for (const KeyCase& c : cases) {
        EXPECT_EQ(ShowWindowProc(nullptr, WM_KEYDOWN, c.key, 0), 0);
        std::vector<UINT> posted = TakeWaiting();
        if (c.closes)
            EXPECT_EQ(posted, std::vector<UINT>{WM_CLOSE}) << c.key;
        else
            EXPECT_TRUE(posted.empty()) << c.key;
    }
}

// The procedure answers through the structure behind lParam. Starting from 1 by 1 shows that both
// 100s were written by it.
TEST_F(WindowProc, MinimumTrackingSizeIs100By100) {
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{1, 1};
    ShowWindowProc(nullptr, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
}

struct SizeCase {
    WPARAM kind;
    int32_t active;
};

// The order matters: SIZE_MAXHIDE has to take Active from 1 back to 0 and SIZE_MAXIMIZED from 0 to
// 1, so a message that left Active alone would fail.
TEST_F(WindowProc, SizeMessagesSetActive) {
    const SizeCase cases[] = {{SIZE_MINIMIZED, 0},
                              {SIZE_RESTORED, 1},
                              {SIZE_MAXHIDE, 0},
                              {SIZE_MAXIMIZED, 1},
                              {SIZE_MAXSHOW, 1}};
    for (const SizeCase& c : cases) {
        ShowWindowProc(nullptr, WM_SIZE, c.kind, 0);
        EXPECT_EQ(gDriver.Active, c.active) << c.kind;
    }
    // Before the first set-up has succeeded nothing is rebuilt.
    EXPECT_TRUE(PartCalls().empty());
}

// DisplayReady is set by hand to stand for a finished set-up. The restore then runs the whole
// rebuild: one loading screen, and a release and a load for each of the eight parts. The rebuild
// creates a display through the fake, which is why the test has to release it before checking
// live.
TEST_F(WindowProc, RestoreRebuildsOnlyOnceTheDisplayIsReady) {
    ResetFakeWorld();
    SetDirectDrawCreate(FakeDirectDrawCreate);
    TemporaryFolder folder;
    gDriver.DisplayReady = 1;
    ShowWindowProc(nullptr, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(gDriver.DisplayReady, 1);
    EXPECT_EQ(RecordingParts::Sequence({"loading screen"}).size(), 1u);
    EXPECT_EQ(RecordingParts::Sequence({"load"}).size(), 8u);
    EXPECT_EQ(RecordingParts::Sequence({"release"}).size(), 8u);
    ReleaseDisplay();
    SetDirectDrawCreate(nullptr);
    EXPECT_EQ(World().live, 0);
}

TEST_F(WindowProc, PaintFlips) {
    ResetFakeWorld();
    SetDirectDrawCreate(FakeDirectDrawCreate);
    TemporaryFolder folder;
    ASSERT_EQ(SetupDisplay(nullptr, IID_IDirect3DHALDevice), D3D_OK);
    // Drops the calls made by SetupDisplay, so the exact match below proves that painting makes
    // one flip and no other logged call.
    World().calls.clear();
    ShowWindowProc(nullptr, WM_PAINT, 0, 0);
    EXPECT_EQ(World().calls, std::vector<std::string>{"Primary.Flip null 0x0"});
    ReleaseDisplay();
    SetDirectDrawCreate(nullptr);
}

}  // namespace
