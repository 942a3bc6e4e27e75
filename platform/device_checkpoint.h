// What the device carries from one frame to the next, set aside and put back:
// its state tables (what Get* returns, the bound textures and render target)
// and the contents of everything it draws into (the back buffer, render-target
// textures and Z-buffers with their stencil). The pictures are copied within GL,
// never read back to the processor. A checkpoint belongs to the display it was
// taken on: a rebuilt display makes it meaningless (Valid says so).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/d3d7.h"

namespace platform {

class DeviceCheckpoint {
  public:
    DeviceCheckpoint();
    ~DeviceCheckpoint();
    DeviceCheckpoint(const DeviceCheckpoint&) = delete;
    DeviceCheckpoint& operator=(const DeviceCheckpoint&) = delete;

    // Takes the device's states and a copy of every surface it draws into
    // (a multisampled one sample for sample); false (and nothing kept) where
    // a picture is multisampled and GL cannot copy its samples (GL ES).
    bool Take(IDirect3DDevice7* device);
    // Puts back what Take kept; false when nothing is kept or the display it
    // was taken on is gone.
    bool Restore(IDirect3DDevice7* device) const;
    // Whether Restore can put it back.
    bool Valid() const;
    // Bytes the pictures' copies hold.
    size_t Bytes() const;
    void Clear();

    struct Kept;

  private:
    std::unique_ptr<Kept> kept_;
};

}  // namespace platform
