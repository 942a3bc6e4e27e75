// How the platform presents the show; set before the window is created.
#pragma once

namespace platform {

struct DisplayOptions {
    // A resizable desktop window instead of a borderless full-screen one.
    bool windowed = false;
    // No visible window at all: frames are rendered and read back, never shown
    // (stills, video capture, tests).
    bool hidden = false;
    // Device pixels per pixel of the show along each axis (1 to 4): the back
    // buffer, the render-target textures and the Z-buffers hold that many
    // times the pixels the show asks for, and the device scales every
    // coordinate on its way to GL. kScaleToDisplay picks the largest that fits
    // the display (1 when hidden). Read when a DirectDraw object takes its
    // window.
    int scale = 1;
    // A drawing size in device pixels in place of scale (0 x 0: scale's): the
    // show's 640 x 480 mapped onto it, each axis by its own real factor.
    int width = 0;
    int height = 0;
    // Samples per pixel of the back buffer and its Z-buffer; 0 or 1 for none.
    // More than the GL driver offers falls back to the most it offers.
    int samples = 0;
    // Presentation waits for the display's retrace (adaptively where the
    // driver can); false presents at once.
    bool vsync = true;
};

inline constexpr int kScaleToDisplay = 0;
inline constexpr int kMaxScale = 4;

void SetDisplayOptions(const DisplayOptions& options);
const DisplayOptions& GetDisplayOptions();

// What the drawing was given once the display took its window: the device
// pixels per pixel along each axis and the samples per pixel asked for,
// resolved against the display and the GL driver (1, 1 and 0 before that).
struct DrawingSize {
    double scaleX = 1;
    double scaleY = 1;
    int samples = 0;
};
DrawingSize CurrentDrawingSize();
void NoteDrawingSize(const DrawingSize& size);

// Whether a visible run has a screen to show itself on. Starts the video
// subsystem. False when the only video SDL finds is its off-screen or dummy
// driver and the user did not name that driver in SDL_VIDEODRIVER.
bool HaveDisplay();

// SDL installs no signal handlers of its own: the program takes SIGINT and
// SIGTERM itself. Called before anything of SDL starts.
void LeaveSignalsAlone();
// A GetMessageA waiting for a message returns at its next turn (within 100 ms)
// with WM_NULL, so that its caller can look at what a signal noted. Safe in a
// signal handler.
void WakeMessageWait();

}  // namespace platform
