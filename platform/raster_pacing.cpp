#include "platform/raster_pacing.h"

#include "platform/frame_measure.h"
#include "platform/gl_api.h"

namespace platform {

namespace {

// Work is counted in vertices, a draw's own set-up as this many more. Below
// this much, a scene's fixed cost outweighs what the overlap gains.
constexpr size_t kDrawWork = 32;
constexpr size_t kWorkBeforeHandOver = 512;

bool gPacingAllowed = true;

}  // namespace

void SetRasterPacing(bool on) {
    gPacingAllowed = on;
}

RasterPacing::~RasterPacing() {
    Stop();
}

void RasterPacing::Start(bool softwareRenderer) {
    Stop();
    on_ = softwareRenderer && !gl::kEs;
    work_ = 0;
    flushes_ = 0;
}

void RasterPacing::Stop() {
    if (handedOver_ != nullptr) {
        gl::MakeCurrent();
        glDeleteSync(handedOver_);
        handedOver_ = nullptr;
    }
    on_ = false;
}

bool RasterPacing::RasteriserIdle() {
    if (handedOver_ == nullptr)
        return true;
    return glClientWaitSync(handedOver_, 0, 0) != GL_TIMEOUT_EXPIRED;
}

void RasterPacing::AfterDraw(size_t vertices) {
    if (!on_ || !gPacingAllowed)
        return;
    work_ += vertices + kDrawWork;
    if (work_ < kWorkBeforeHandOver || !RasteriserIdle())
        return;
    if (handedOver_ != nullptr)
        glDeleteSync(handedOver_);
    // Making the fence flushes the scene: the hand-over itself.
    handedOver_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    work_ = 0;
    ++flushes_;
}

}  // namespace platform
