// What an HWND is inside the platform layer. Shared by the window, message and
// device halves of platform/; nothing outside platform/ includes this file.
#pragma once

#include <SDL.h>

#include "platform/win32.h"

struct HWND__ {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    // Set once WM_DESTROY has been sent; the SDL window is gone then.
    bool destroyed = false;
    // Last size reported with WM_SIZE, so that a restore is told apart.
    bool minimized = false;
};

namespace platform {

// The one window the show has, or null.
HWND CurrentWindow();

// The bounds of the display the window is on (the first display before there
// is a window); 640 x 480 without video.
SDL_Rect DisplayBounds();
// Device pixels per show pixel, DisplayOptions::scale with kScaleToDisplay
// worked out against the display.
int RenderScale();
// Device pixels per show pixel along each axis: the drawing size asked for
// against the show's 640 x 480, else RenderScale() on both.
void RenderScale(double* x, double* y);
// The size a window opens at.
void WindowedSize(int* width, int* height);
// Alt+Enter: full screen to a window and back.
void ToggleFullScreen(HWND window);

}  // namespace platform

namespace platform {

// The SDL window's data slot that holds its HWND (SDL_SetWindowData), so that
// the message queue can route an SDL event to its window. Without it, events go
// to CurrentWindow().
inline constexpr const char* kWindowDataHwnd = "lockstep.hwnd";

// Drops the queued messages of a window, for DestroyWindow, so that nothing is
// dispatched to a window that is gone.
void DropWindowMessages(HWND window);

}  // namespace platform
