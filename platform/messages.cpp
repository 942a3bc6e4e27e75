// The thread's message queue: messages posted by the program, and SDL events turned
// into the window messages the show handles.
//
// SDL event            message
// window minimised     WM_SIZE, SIZE_MINIMIZED
// window restored      WM_SIZE, SIZE_RESTORED (only after a minimise: see below)
// window exposed       WM_PAINT (at most one waiting per window)
// window close, quit   WM_CLOSE
// key down             WM_KEYDOWN, wParam the virtual-key code (keys without one
//                      are dropped), lParam repeat count 1, scan code, repeat bit
//
// Plain resizes and maximising send no WM_SIZE: the device scales its picture to
// the window by itself, and the show answers every WM_SIZE that is not a minimise
// by rebuilding the display and reloading everything.
//
// WM_QUIT is not queued: like the platform's, PostQuitMessage sets a flag that is
// returned as WM_QUIT once no other message waits.
#include <SDL.h>

#include <csignal>

#include <deque>

#include "platform/mmsystem.h"
#include "platform/options.h"
#include "platform/window_internal.h"

namespace {

std::deque<MSG> gQueue;
bool gQuitPosted = false;
int gQuitCode = 0;

constexpr DWORD kRepeatBit = 1u << 30;

bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gQueue.push_back(MSG{window, message, wParam, lParam, timeGetTime(), POINT{0, 0}});
}

bool PaintWaiting(HWND window) {
    for (const MSG& m : gQueue)
        if (m.hwnd == window && m.message == WM_PAINT)
            return true;
    return false;
}

HWND WindowOf(Uint32 windowId) {
    SDL_Window* sdl = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (sdl)
        if (auto* window = static_cast<HWND>(SDL_GetWindowData(sdl, platform::kWindowDataHwnd)))
            return window;
    HWND current = platform::CurrentWindow();
    if (current && (!sdl || current->sdl == sdl))
        return current;
    return nullptr;
}

// Virtual-key codes of the keys that have one; 0 for the rest.
WPARAM VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 0x70 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 0x61 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return 0x08;
        case SDLK_TAB:
            return 0x09;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 0x0D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 0x11;
        case SDLK_LALT:
        case SDLK_RALT:
            return 0x12;
        case SDLK_PAUSE:
            return 0x13;
        case SDLK_SPACE:
            return 0x20;
        case SDLK_PAGEUP:
            return 0x21;
        case SDLK_PAGEDOWN:
            return 0x22;
        case SDLK_END:
            return 0x23;
        case SDLK_HOME:
            return 0x24;
        case SDLK_LEFT:
            return 0x25;
        case SDLK_UP:
            return 0x26;
        case SDLK_RIGHT:
            return 0x27;
        case SDLK_DOWN:
            return 0x28;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_DELETE:
            return 0x2E;
        case SDLK_KP_0:
            return 0x60;
        case SDLK_COMMA:
            return VK_OEM_COMMA;
        case SDLK_PERIOD:
            return VK_OEM_PERIOD;
        default:
            return 0;
    }
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    HWND window = WindowOf(e.windowID);
    if (!window || window->destroyed)
        return;
    switch (e.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            window->minimized = true;
            Enqueue(window, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (window->minimized) {
                window->minimized = false;
                int w = 0, h = 0;
                if (window->sdl)
                    SDL_GetWindowSize(window->sdl, &w, &h);
                Enqueue(window, WM_SIZE, SIZE_RESTORED,
                        static_cast<LPARAM>((static_cast<DWORD>(h) << 16) | (w & 0xFFFF)));
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (!PaintWaiting(window))
                Enqueue(window, WM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Enqueue(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void TranslateEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(e.window);
            break;
        case SDL_KEYDOWN: {
            HWND window = WindowOf(e.key.windowID);
            const SDL_Keycode sym = e.key.keysym.sym;
            if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
                // A system key in Win32 (WM_SYSKEYDOWN), so the show never sees it.
                if (!e.key.repeat)
                    platform::ToggleFullScreen(window);
                break;
            }
            WPARAM key = VirtualKey(sym);
            if (!window || window->destroyed || key == 0)
                break;
            DWORD lParam = 1u | ((static_cast<DWORD>(e.key.keysym.scancode) & 0xFF) << 16);
            if (e.key.repeat)
                lParam |= kRepeatBit;
            Enqueue(window, WM_KEYDOWN, key, static_cast<LPARAM>(lParam));
            break;
        }
        case SDL_QUIT: {
            // A quit request from outside (a signal, the session ending) asks the
            // window to close, as the system's close command would.
            HWND window = platform::CurrentWindow();
            if (window && !window->destroyed)
                Enqueue(window, WM_CLOSE, 0, 0);
            break;
        }
        default:
            break;
    }
}

void PumpEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        TranslateEvent(e);
}

bool TakeMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        *msg = *it;
        if (remove)
            gQueue.erase(it);
        return true;
    }
    if (gQuitPosted &&
        ((filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(gQuitCode), 0, timeGetTime(), {0, 0}};
        if (remove)
            gQuitPosted = false;
        return true;
    }
    return false;
}

}  // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    if (message == WM_CLOSE && window && !window->destroyed)
        DestroyWindow(window);
    return 0;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg)
        return FALSE;
    PumpEvents();
    return TakeMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                          : FALSE;
}

namespace {
volatile std::sig_atomic_t gWakeWait = 0;
}  // namespace

void platform::WakeMessageWait() {
    gWakeWait = 1;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;  // the platform's result for an invalid call
    for (;;) {
        PumpEvents();
        if (TakeMessage(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (gWakeWait) {
            gWakeWait = 0;
            *msg = MSG{};
            msg->message = WM_NULL;
            return TRUE;
        }
        SDL_Event e;
        if (SDL_WasInit(SDL_INIT_EVENTS)) {
            // Sleeps until an event arrives; the timeout only bounds the wait so
            // that a message posted by a callback is seen too.
            if (SDL_WaitEventTimeout(&e, 100))
                TranslateEvent(e);
        } else {
            SDL_Delay(10);
        }
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // No character messages exist here; a key message counts as translated.
    return (msg && msg->message == WM_KEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd || msg->hwnd->destroyed || !msg->hwnd->proc)
        return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && window->destroyed)
        return FALSE;
    Enqueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    gQuitPosted = true;
    gQuitCode = exitCode;
}

namespace platform {

void DropWindowMessages(HWND window) {
    std::erase_if(gQueue, [window](const MSG& m) { return m.hwnd == window; });
}

}  // namespace platform
