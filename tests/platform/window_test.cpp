// The window calls that answer at once: WM_PAINT from UpdateWindow and
// WM_DESTROY from DestroyWindow reach the procedure before the call returns.
#include <gtest/gtest.h>

#include <vector>

#include "platform/options.h"
#include "platform/win32.h"

namespace {

std::vector<UINT> g_seen;

LRESULT Recording(HWND, UINT message, WPARAM, LPARAM) {
    g_seen.push_back(message);
    return 0;
}

TEST(WindowTest, UpdateSendsPaintAndDestroySendsDestroyAtOnce) {
    platform::DisplayOptions options;
    options.hidden = true;
    platform::SetDisplayOptions(options);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Recording;
    wc.lpszClassName = "lockstep-window-test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window = CreateWindowExA(
        0, "lockstep-window-test", "test", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
        GetSystemMetrics(SM_CYFULLSCREEN), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CreateWindowExA(0, "lockstep-window-test", "second", WS_POPUP, 0, 0, 640, 480,
                              nullptr, nullptr, nullptr, nullptr),
              nullptr)
        << "one window at a time";
    ShowWindow(window, SW_SHOWNORMAL);
    g_seen.clear();
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_PAINT});
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_DESTROY});
    EXPECT_FALSE(DestroyWindow(window)) << "a window goes once";
}

TEST(WindowTest, UnknownClassGivesNoWindow) {
    EXPECT_EQ(CreateWindowExA(0, "never-registered", "x", WS_POPUP, 0, 0, 640, 480, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
}

TEST(WindowTest, ResourceStandInsAreNotNull) {
    EXPECT_NE(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

}  // namespace
