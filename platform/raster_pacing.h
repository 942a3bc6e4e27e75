// llvmpipe bins a frame's draws into a scene, and its rasteriser threads start
// on a scene only once it is flushed: left alone, at the frame's end. The main
// thread's submission and the threads' rasterising then add up instead of
// overlapping. The pacer hands the work bound so far over to the threads each
// time they have run dry, so both sides stay busy; flushing more often than
// that only adds scenes, each paying its own tile loads and stores.
#pragma once

#include <cstddef>

#include "platform/gl_context.h"

namespace platform {

class RasterPacing {
  public:
    RasterPacing() = default;
    ~RasterPacing();
    RasterPacing(const RasterPacing&) = delete;
    RasterPacing& operator=(const RasterPacing&) = delete;

    // Paces only a renderer that rasterises on the processor's threads; a
    // GPU (or a browser's GL) takes work as it comes.
    void Start(bool softwareRenderer);
    // Gives the fence back while the context still lives.
    void Stop();
    // After each draw handed to GL, with the vertices it sent.
    void AfterDraw(size_t vertices);
    // Hand-overs made since Start.
    unsigned Flushes() const { return flushes_; }

  private:
    bool RasteriserIdle();

    bool on_ = false;
    size_t work_ = 0;
    GLsync handedOver_ = nullptr;  // signalled when the threads ran dry
    unsigned flushes_ = 0;
};

}  // namespace platform
