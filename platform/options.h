// How the platform presents the show; set before the window is created.
#pragma once

namespace platform {

struct DisplayOptions {
    // A resizable desktop window instead of a borderless full-screen one.
    bool windowed = false;
    // No visible window at all: frames are rendered and read back, never shown
    // (stills, video capture, tests).
    bool hidden = false;
};

void SetDisplayOptions(const DisplayOptions& options);
const DisplayOptions& GetDisplayOptions();

}  // namespace platform
