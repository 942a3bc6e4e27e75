// The Win32 window calls over SDL2: one window at a time, created with the
// OpenGL flag so the device can present into it. Messages are delivered by
// platform/messages.cpp; this file only sends the two that Win32 sends
// synchronously from these calls (WM_PAINT from UpdateWindow, WM_DESTROY from
// DestroyWindow).
#include <map>
#include <memory>
#include <string>

#include "platform/gl_context.h"
#include "platform/options.h"
#include "platform/win32.h"
#include "platform/window_internal.h"

namespace {

std::map<std::string, WNDPROC>& Classes() {
    static std::map<std::string, WNDPROC> classes;
    return classes;
}

// The one window; kept allocated after destruction so that a handle still held
// in a queued message stays readable. Freed when the next window replaces it.
std::unique_ptr<HWND__>& Window() {
    static std::unique_ptr<HWND__> window;
    return window;
}

int g_cursorCount = 0;

// Stand-ins for the resource handles: callers only pass them back to us.
int g_icon, g_cursor, g_brush, g_module;

}  // namespace

namespace platform {
HWND CurrentWindow() {
    HWND window = Window().get();
    return window != nullptr && !window->destroyed ? window : nullptr;
}
}  // namespace platform

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr)
        return 0;
    Classes()[windowClass->lpszClassName] = windowClass->lpfnWndProc;
    return static_cast<ATOM>(Classes().size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    if (className == nullptr)
        return nullptr;
    auto found = Classes().find(className);
    if (found == Classes().end())
        return nullptr;
    if (platform::CurrentWindow() != nullptr)
        return nullptr;  // one window at a time
    if (!platform::gl::HoldVideo())
        return nullptr;
    // The GL attributes choose the window's pixel format, so they must be set
    // before the window exists.
    platform::gl::SetWindowAttributes();
    const platform::DisplayOptions& options = platform::GetDisplayOptions();
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.hidden)
        flags |= SDL_WINDOW_HIDDEN;
    else if (options.windowed)
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    else
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    // A full-screen request gives the desktop's size; a window opens at 640 x 480.
    if (width <= 0 || height <= 0 || options.windowed || options.hidden) {
        width = 640;
        height = 480;
    }
    SDL_Window* sdl =
        SDL_CreateWindow(windowName != nullptr ? windowName : "", SDL_WINDOWPOS_CENTERED,
                         SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (sdl == nullptr) {
        std::fprintf(stderr, "platform: cannot create a window: %s\n", SDL_GetError());
        return nullptr;
    }
    auto window = std::make_unique<HWND__>();
    window->sdl = sdl;
    window->proc = found->second;
    Window() = std::move(window);
    return Window().get();
}

BOOL ShowWindow(HWND window, int command) {
    if (window == nullptr || window->destroyed)
        return FALSE;
    bool wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
    switch (command) {
        case SW_MINIMIZE:
            SDL_MinimizeWindow(window->sdl);
            break;
        case SW_RESTORE:
            SDL_RestoreWindow(window->sdl);
            break;
        default:
            if (!platform::GetDisplayOptions().hidden)
                SDL_ShowWindow(window->sdl);
            break;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    if (window == nullptr || window->destroyed)
        return FALSE;
    // A newly shown window has everything to paint, and Win32 sends WM_PAINT
    // straight to the procedure here.
    if (window->proc != nullptr)
        window->proc(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL DestroyWindow(HWND window) {
    if (window == nullptr || window->destroyed)
        return FALSE;
    if (window->proc != nullptr)
        window->proc(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    if (platform::gl::ForgetWindow(window->sdl))
        SDL_HideWindow(window->sdl);
    else
        SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    return TRUE;
}

int GetSystemMetrics(int index) {
    SDL_DisplayMode mode{};
    bool known = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    switch (index) {
        case SM_CXFULLSCREEN:
            return known ? mode.w : 640;
        case SM_CYFULLSCREEN:
            return known ? mode.h : 480;
        default:
            return 0;
    }
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return &g_icon;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return &g_cursor;
}

HGDIOBJ GetStockObject(int object) {
    return &g_brush;
}

HINSTANCE GetModuleHandleA(LPCSTR name) {
    return reinterpret_cast<HINSTANCE>(&g_module);
}

int ShowCursor(BOOL show) {
    g_cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}
