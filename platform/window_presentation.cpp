// The back buffer on the window (a primary surface's Flip): letterboxed, turned
// upright, swapped.
#include "platform/window_presentation.h"

#include <algorithm>

#include "platform/draw_batch.h"
#include "platform/gl_context.h"
#include "platform/player_bar.h"
#include "platform/report.h"
#include "platform/stream_ring.h"
#include "platform/surface.h"
#include "platform/trace.h"

namespace platform {

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) {
    LOCKSTEP_TRACE("Surface::Flip(%p, 0x%x)", static_cast<void*>(this), flags);
    if (kind != SurfaceKind::Primary || backBuffer == nullptr)
        return DDERR_INVALIDPARAMS;
    PresentBackBuffer(backBuffer);
    return DD_OK;
}

Placement PlacePicture(long windowWidth, long windowHeight, long pictureWidth, long pictureHeight) {
    Placement p{0, 0, windowWidth, windowHeight, false};
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return p;
    p.height = windowWidth * pictureHeight / pictureWidth;
    if (p.height > windowHeight) {
        p.height = windowHeight;
        p.width = windowHeight * pictureWidth / pictureHeight;
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    // Nearest where every picture pixel covers the same whole number of
    // window pixels; anything else would show as uneven columns and rows.
    p.nearest = p.width % pictureWidth == 0 && p.height % pictureHeight == 0 &&
                p.width / pictureWidth == p.height / pictureHeight;
    return p;
}

namespace {

#ifndef __EMSCRIPTEN__
// Black in the window around the picture: on a software rasteriser a clear of
// the whole window costs as much again as the blit that covers most of it.
// A page's canvas needs none: it keeps no drawing between browser frames (no
// preserveDrawingBuffer), and the browser clears it to opaque black (no alpha)
// before the first drawing after each composite.
void ClearBars(long windowWidth, long windowHeight, const Placement& p) {
    struct Bar {
        long left, top, right, bottom;
    };
    const Bar bars[] = {
        {0, 0, p.x, windowHeight},                           // left
        {p.x + p.width, 0, windowWidth, windowHeight},       // right
        {p.x, 0, p.x + p.width, p.y},                        // below
        {p.x, p.y + p.height, p.x + p.width, windowHeight},  // above
    };
    gl::StateCache& c = gl::Cache();
    glClearColor(0, 0, 0, 1);
    for (const Bar& bar : bars) {
        if (bar.right <= bar.left || bar.bottom <= bar.top)
            continue;
        c.Enable(GL_SCISSOR_TEST, true);
        c.Scissor(static_cast<GLint>(bar.left), static_cast<GLint>(bar.top),
                  static_cast<GLint>(bar.right - bar.left),
                  static_cast<GLint>(bar.bottom - bar.top));
        glClear(GL_COLOR_BUFFER_BIT);
    }
}
#endif

}  // namespace

Placement PlacePictureWhole(long windowWidth, long windowHeight, long pictureWidth,
                            long pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return PlacePicture(windowWidth, windowHeight, pictureWidth, pictureHeight);
    const long times = std::min(windowWidth / pictureWidth, windowHeight / pictureHeight);
    if (times < 1)
        return PlacePicture(windowWidth, windowHeight, pictureWidth, pictureHeight);
    const long width = times * pictureWidth, height = times * pictureHeight;
    return Placement{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height, true};
}

void PresentBackBuffer(Surface* backBuffer) {
    FlushPendingDraws();
    gl::MakeCurrent();
    CloseStreamFrames();
    SDL_Window* window = gl::PresentWindow();
    if (window == nullptr) {
        // Nothing to show: still resolve the frame and hand it to GL, so that
        // its timing is real.
        backBuffer->ResolvedFramebuffer();
        glFlush();
        return;
    }
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    gl::StateCache& c = gl::Cache();
    const GLuint picture = backBuffer->ResolvedFramebuffer();
    c.BindDrawFramebuffer(0);
    c.BindReadFramebuffer(picture);
    c.ColorMask(true, true, true, true);
    c.Viewport(0, 0, ww, wh);
    const auto bw = static_cast<long>(backBuffer->DeviceWidth());
    const auto bh = static_cast<long>(backBuffer->DeviceHeight());
#ifdef __EMSCRIPTEN__
    const Placement p = PlacePictureWhole(ww, wh, bw, bh);
#else
    const Placement p = PlacePicture(ww, wh, bw, bh);
#endif
#ifndef __EMSCRIPTEN__
    ClearBars(ww, wh, p);
#endif
    c.Enable(GL_SCISSOR_TEST, false);
    // Rows are stored top first, so the blit turns the picture upright.
    glBlitFramebuffer(0, 0, static_cast<GLint>(bw), static_cast<GLint>(bh), static_cast<GLint>(p.x),
                      static_cast<GLint>(p.y + p.height), static_cast<GLint>(p.x + p.width),
                      static_cast<GLint>(p.y), GL_COLOR_BUFFER_BIT,
                      p.nearest ? GL_NEAREST : GL_LINEAR);
#ifndef __EMSCRIPTEN__
    // The page shows its own control bar, in the page rather than the picture.
    PresentPlayerBar(p.x, p.y, p.width, p.height);
#endif
    SDL_GL_SwapWindow(window);
}

bool ReadWindowPixels(std::vector<uint32_t>* pixels, int* width, int* height) {
    SDL_Window* window = gl::PresentWindow();
    if (window == nullptr)
        return false;
    gl::MakeCurrent();
    SDL_GL_GetDrawableSize(window, width, height);
    std::vector<uint8_t> bytes(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
    gl::Cache().BindReadFramebuffer(0);
    glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    // GL's rows are bottom first.
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x) {
            const uint8_t* b = &bytes[(static_cast<size_t>(*height - 1 - y) * *width + x) * 4];
            (*pixels)[static_cast<size_t>(y) * *width + x] =
                static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[2];
        }
    return true;
}

int SupportedSamples(int requested) {
    if (requested <= 1)
        return 0;
    gl::MakeCurrent();
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    int offered = 1;
    while (offered * 2 <= requested && offered * 2 <= most)
        offered *= 2;
    // Said once however often a display set-up asks again.
    if (offered < requested)
        Report(kSubjectOpenGL,
               "%d samples per pixel asked for, the driver offers %d at most: drawing with %d",
               requested, static_cast<int>(most), offered);
    else
        Report(kSubjectOpenGL, "drawing with %d samples per pixel", offered);
    return offered > 1 ? offered : 0;
}

}  // namespace platform
