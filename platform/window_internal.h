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

}  // namespace platform
