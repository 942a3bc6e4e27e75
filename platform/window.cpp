// The Win32 window calls over SDL2: one window at a time, created with the
// OpenGL flag so the device can present into it. Messages are delivered by
// platform/messages.cpp; this file only sends the two that Win32 sends
// synchronously from these calls (WM_PAINT from UpdateWindow, WM_DESTROY from
// DestroyWindow).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/gl_context.h"
#include "platform/options.h"
#include "platform/report.h"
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

bool HaveDisplay() {
    if (!gl::HoldVideo())
        return false;
    if (gl::EnvironmentSet("SDL_VIDEODRIVER"))
        return true;  // asked for by name, off screen included
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

SDL_Rect DisplayBounds() {
    SDL_Rect bounds{0, 0, 640, 480};
    HWND window = CurrentWindow();
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window->sdl) : 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 ||
        SDL_GetDisplayBounds(std::max(display, 0), &bounds) != 0)
        bounds = SDL_Rect{0, 0, 640, 480};
    return bounds;
}

// What the largest scale has to fit: the display, or in a web page the canvas's
// drawing buffer, which is all the window the page gives.
SDL_Rect ScaleBounds() {
#ifdef __EMSCRIPTEN__
    HWND window = CurrentWindow();
    int width = 0, height = 0;
    if (window != nullptr)
        SDL_GL_GetDrawableSize(window->sdl, &width, &height);
    if (width > 0 && height > 0)
        return SDL_Rect{0, 0, width, height};
#endif
    return DisplayBounds();
}

int RenderScale() {
    const DisplayOptions& options = GetDisplayOptions();
    if (options.scale != kScaleToDisplay)
        return std::clamp(options.scale, 1, kMaxScale);
    if (options.hidden)
        return 1;
    const SDL_Rect bounds = ScaleBounds();
    int scale = 1;
    while (scale < kMaxScale && (scale + 1) * 640 <= bounds.w && (scale + 1) * 480 <= bounds.h)
        ++scale;
    return scale;
}

void RenderScale(double* x, double* y) {
    const DisplayOptions& options = GetDisplayOptions();
    if (options.width > 0 && options.height > 0) {
        *x = options.width / 640.0;
        *y = options.height / 480.0;
        return;
    }
    *x = *y = RenderScale();
}

void WindowedSize(int* width, int* height) {
    // The rendered size shows it pixel for pixel; where that does not fit the
    // desktop, the show's own 640 x 480.
    const int scale = RenderScale();
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect{0, 0, 640, 480};
    const bool fits = scale * 640 <= usable.w && scale * 480 <= usable.h;
    *width = fits ? scale * 640 : 640;
    *height = fits ? scale * 480 : 480;
}

void ToggleFullScreen(HWND window) {
    if (window == nullptr || window->destroyed || GetDisplayOptions().hidden)
        return;
    SDL_Window* sdl = window->sdl;
    if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowBordered(sdl, SDL_TRUE);
        SDL_SetWindowResizable(sdl, SDL_TRUE);
        int width = 640, height = 480;
        WindowedSize(&width, &height);
        SDL_SetWindowSize(sdl, width, height);
        SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // Where no window manager takes the request, the window is moved and
        // sized to the display itself.
        const SDL_Rect bounds = DisplayBounds();
        SDL_SetWindowBordered(sdl, SDL_FALSE);
        SDL_SetWindowResizable(sdl, SDL_FALSE);
        SDL_SetWindowPosition(sdl, bounds.x, bounds.y);
        SDL_SetWindowSize(sdl, bounds.w, bounds.h);
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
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
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int left = SDL_WINDOWPOS_CENTERED, top = SDL_WINDOWPOS_CENTERED;
    if (options.hidden) {
        width = 640;
        height = 480;
    } else if (options.windowed) {
        flags |= SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
        // A web page's canvas: its drawing buffer has the screen's own pixels
        // (CSS pixels times the device pixel ratio), not the CSS ones.
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
        platform::WindowedSize(&width, &height);
    } else {
        // The whole display at its own resolution. Its bounds are known only
        // now that the video subsystem is up (the caller asked for the size
        // before that), and a window manager that does not take the
        // full-screen request still gets a window covering the display.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        SDL_Rect bounds = platform::DisplayBounds();
        left = bounds.x;
        top = bounds.y;
        width = bounds.w;
        height = bounds.h;
    }
    SDL_Window* sdl =
        SDL_CreateWindow(windowName != nullptr ? windowName : "", left, top, width, height, flags);
    if (sdl == nullptr) {
        platform::Report(platform::kSubjectVideo, "cannot create a window: %s", SDL_GetError());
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

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (window == nullptr || window->destroyed || text == nullptr)
        return FALSE;
    if (window->sdl != nullptr)
        SDL_SetWindowTitle(window->sdl, text);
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
