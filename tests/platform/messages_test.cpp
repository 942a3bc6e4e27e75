// The message queue: posted messages, the quit flag, dispatching, and SDL events
// turned into window messages. The window here is a bare SDL window with its HWND
// in the window's data slot, so the queue is tested on its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/options.h"
#include "platform/window_internal.h"

namespace {

// Messages enter either as SDL events pushed by the fixture's helpers or through PostMessageA, and
// DispatchAll pumps them through PeekMessageA, TranslateMessage and DispatchMessageA. They end in
// RecordingProc, which appends each to gSeen, where the tests check count, order and parameters.
// SetUp drains the start-up events and empties gSeen, so a test sees only what it caused itself.
// Some tests call the queue functions directly to look at a single step.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because a window procedure is a plain function with no place for a context pointer.
std::vector<Seen> gSeen;

// The result 7 is arbitrary but not 0, so that DispatchReturnsTheProceduresResult can tell it from
// a default.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back({window, message, wParam, lParam});
    return 7;
}

class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_.sdl = SDL_CreateWindow("messages", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_.sdl, nullptr) << SDL_GetError();
        // The procedure and the data slot are set before the first pump, since that is how an SDL
        // event finds its HWND and then its receiver.
        window_.proc = RecordingProc;
        SDL_SetWindowData(window_.sdl, platform::kWindowDataHwnd, &window_);
        DispatchAll();  // whatever SDL said about the new window
        // Cleared after the pump, because draining the start-up events can itself record messages.
        gSeen.clear();
    }
    void TearDown() override {
        // The queue does not belong to the fixture, so messages that still point at window_ must
        // go before the object does.
        platform::DropWindowMessages(&window_);
        // TearDown also runs after a failed SetUp, in which case the window may not have been
        // created.
        if (window_.sdl)
            SDL_DestroyWindow(window_.sdl);
        SDL_Quit();
    }

    void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window_.sdl);
        // SDL_PushEvent returns 1 only if the event was really queued; 0 means that a filter
        // dropped it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Builds a key press as SDL would report it. A nonzero repeat marks a key being held down, and
    // the scancode is derived from the key code so that the two agree.
    void PushKey(SDL_Keycode key, Uint8 repeat = 0, Uint16 modifiers = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window_.sdl);
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        e.key.keysym.mod = modifiers;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Runs until the queue is empty or WM_QUIT turns up. PeekMessageA returns true for WM_QUIT as
    // well, so it is tested for separately; it is taken off the queue but not dispatched.
    static void DispatchAll() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // Held by value; its address serves as the window handle in every test.
    HWND__ window_;
};

TEST_F(Messages, MinimiseAndRestoreBecomeSizeMessages) {
    // The second round shows that the restore cleared the minimised mark, as otherwise the later
    // pair could be lost.
    for (int round = 0; round < 2; ++round) {
        PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    }
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gSeen[i].window, &window_);
        EXPECT_EQ(gSeen[i].message, WM_SIZE);
        // Even entries come from the minimise events and odd ones from the restores.
        EXPECT_EQ(gSeen[i].wParam, i % 2 == 0 ? SIZE_MINIMIZED : SIZE_RESTORED);
    }
    EXPECT_FALSE(window_.minimized);
}

TEST_F(Messages, RestoreWithoutMinimiseSendsNothing) {
    // Un-maximising also reports "restored"; only a restore from minimised must
    // make the show rebuild its display.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED);
    DispatchAll();
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(Messages, CloseRequestBecomesWmClose) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_CLOSE);
}

TEST_F(Messages, ExposeBecomesOnePaint) {
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    // Both exposures wait in the queue before the first message is taken, which is what lets them
    // merge into one paint.
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, WM_PAINT);
}

struct KeyCase {
    SDL_Keycode key;
    WPARAM virtualKey;
};

TEST_F(Messages, KeysBecomeVirtualKeyCodes) {
    // Letters are pushed as lower-case SDL keys but expected as upper-case characters, because
    // virtual key codes for letters equal their capitals. The keypad digits have codes of their
    // own, from 0x60 to 0x69, apart from the digits of the top row.
    const KeyCase cases[] = {
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_F12, VK_F12},
        {SDLK_F1, 0x70},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_SPACE, 0x20},
        {SDLK_RETURN, 0x0D},
        {SDLK_LEFT, 0x25},
        {SDLK_DOWN, 0x28},
        {SDLK_KP_0, 0x60},
        {SDLK_KP_9, 0x69},
    };
    for (const KeyCase& c : cases)
        PushKey(c.key);
    DispatchAll();
    // One message per key, so that index i below refers to the same key in both lists.
    ASSERT_EQ(gSeen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(gSeen[i].message, WM_KEYDOWN) << i;
        EXPECT_EQ(gSeen[i].wParam, cases[i].virtualKey) << "key " << SDL_GetKeyName(cases[i].key);
        EXPECT_EQ(gSeen[i].lParam & 0xFFFF, 1) << "repeat count";
    }
}

TEST_F(Messages, KeyRepeatSetsTheRepeatBit) {
    PushKey(SDLK_ESCAPE, 1);
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 1u);
    // Bit 30 of lParam says that the key was already down before this message.
    EXPECT_NE(gSeen[0].lParam & (1 << 30), 0);
}

TEST_F(Messages, KeysWithoutVirtualCodeAreDropped) {
    PushKey(SDLK_CAPSLOCK);
    PushKey(SDLK_AUDIOPLAY);
    DispatchAll();
    // A key without a mapping yields no message at all, rather than one with code 0.
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(Messages, AltEnterSwitchesFullScreenAndTheShowNeverSeesIt) {
    platform::SetDisplayOptions(platform::DisplayOptions{});  // a visible window
    // The flag test with & also covers desktop full screen, whose SDL value contains the
    // SDL_WINDOW_FULLSCREEN bit.
    auto fullScreen = [&] {
        return (SDL_GetWindowFlags(window_.sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    };
    ASSERT_FALSE(fullScreen());
    PushKey(SDLK_RETURN, 0, KMOD_LALT);
    DispatchAll();
    EXPECT_TRUE(fullScreen());
    // Switching back uses the other Enter and the other Alt key, so all four are covered by the
    // two presses.
    PushKey(SDLK_KP_ENTER, 0, KMOD_RALT);
    DispatchAll();
    EXPECT_FALSE(fullScreen());
    // Held down, the key repeats without switching back and forth.
    PushKey(SDLK_RETURN, 1, KMOD_LALT);
    DispatchAll();
    EXPECT_FALSE(fullScreen());
    // Only key messages are counted, since changing the window's mode may bring other messages
    // with it.
    EXPECT_EQ(std::count_if(gSeen.begin(), gSeen.end(),
                            [](const Seen& s) { return s.message == WM_KEYDOWN; }),
              0)
        << "a key message reached the window";
    // Enter alone is an ordinary key.
    gSeen.clear();
    PushKey(SDLK_RETURN);
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].wParam, 0x0Du);
    EXPECT_FALSE(fullScreen());
}

TEST_F(Messages, PostedMessagesComeInOrder) {
    ASSERT_TRUE(PostMessageA(&window_, WM_KEYDOWN, VK_F12, 0));
    ASSERT_TRUE(PostMessageA(&window_, WM_CLOSE, 0, 0));
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, WM_KEYDOWN);
    EXPECT_EQ(gSeen[0].wParam, VK_F12);
    EXPECT_EQ(gSeen[1].message, WM_CLOSE);
}

TEST_F(Messages, PeekWithoutRemoveLeavesTheMessage) {
    // The parameters 3 and 4 differ, so swapping them would be noticed.
    ASSERT_TRUE(PostMessageA(&window_, WM_CLOSE, 3, 4));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_EQ(msg.hwnd, &window_);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.lParam, 4);
    // The removing call above took the only message, so nothing may be left.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, FilterRangeTakesOnlyMatchingMessages) {
    ASSERT_TRUE(PostMessageA(&window_, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessageA(&window_, WM_KEYDOWN, 'A', 0));
    MSG msg{};
    // With the same value as lower and upper bound, the filter reaches past the older WM_CLOSE,
    // which stays queued for the next call.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
}

TEST_F(Messages, QuitComesAfterTheWaitingMessages) {
    // Quit is requested first and still arrives last, with its exit code in wParam and no window.
    PostQuitMessage(5);
    ASSERT_TRUE(PostMessageA(&window_, WM_PAINT, 0, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.hwnd, nullptr);
    // Quit is reported once; taking it clears the flag.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, GetMessageReturnsFalseForQuit) {
    ASSERT_TRUE(PostMessageA(&window_, WM_CLOSE, 0, 0));
    PostQuitMessage(0);
    MSG msg{};
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(Messages, GetMessageWaitsForAnEvent) {
    // The event is already waiting in SDL's queue: GetMessageA must take it from
    // there rather than return empty-handed.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    MSG msg{};
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_CLOSE);
}

TEST_F(Messages, DispatchReturnsTheProceduresResult) {
    // Built by hand and dispatched directly, so the queue plays no part here.
    MSG msg{&window_, WM_PAINT, 1, 2, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&msg), 7);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].wParam, 1u);
    EXPECT_EQ(gSeen[0].lParam, 2);
}

TEST_F(Messages, NothingReachesADestroyedWindow) {
    ASSERT_TRUE(PostMessageA(&window_, WM_CLOSE, 0, 0));
    window_.destroyed = true;
    // Removes what was queued before the window was marked destroyed. The steps after it cover the
    // other ways in: posting, dispatching directly and an SDL event.
    platform::DropWindowMessages(&window_);
    EXPECT_FALSE(PostMessageA(&window_, WM_CLOSE, 0, 0));
    MSG msg{&window_, WM_PAINT, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    PushKey(SDLK_ESCAPE);
    DispatchAll();
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(Messages, DropKeepsOtherWindowsMessages) {
    // Needs no SDL window, as posted messages only require a handle with a procedure.
    HWND__ other;
    other.proc = RecordingProc;
    ASSERT_TRUE(PostMessageA(&window_, WM_PAINT, 0, 0));
    ASSERT_TRUE(PostMessageA(&other, WM_CLOSE, 0, 0));
    platform::DropWindowMessages(&window_);
    // Also empties the queue of messages for the local window before it goes out of scope.
    DispatchAll();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].window, &other);
}

TEST_F(Messages, TranslateCountsKeyMessages) {
    MSG key{&window_, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    MSG paint{&window_, WM_PAINT, 0, 0, 0, {0, 0}};
    // The return value tells whether the message was a key message, whatever the key.
    EXPECT_TRUE(TranslateMessage(&key));
    EXPECT_FALSE(TranslateMessage(&paint));
}

}  // namespace
