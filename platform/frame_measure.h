// What a benchmark needs to know of the GL side of a frame: how many draws the
// device submitted, how many fragments were shaded, and a way to wait until
// everything queued so far is drawn. No GL header needed.
#pragma once

#include <cstdint>

namespace platform {

// Draw calls the device has handed to GL since the program started.
uint64_t DrawCount();
// Called by the device for every draw call it makes.
void CountDraw();

// GL draw calls the device has made: fewer than DrawCount where draws were
// merged (draw_batch.h).
uint64_t GlDrawCount();
void CountGlDraw();
// Merging draws on (the default) or off: the bench's calibration times draw
// calls one by one, and tests compare the two.
void SetDrawMerging(bool on);
// Handing draws over to a software rasteriser mid-frame (raster_pacing.h) on
// (the default) or off: the calibration times the draws' own cost, not the
// hand-overs'.
void SetRasterPacing(bool on);

// Returns once GL has drawn everything asked of it so far.
void FinishRendering();

// Counts the fragments shaded between Begin and End: the fragment-shader
// invocations where GL keeps pipeline statistics, else the samples that pass.
class FragmentCounter {
  public:
    FragmentCounter() = default;
    ~FragmentCounter();
    FragmentCounter(const FragmentCounter&) = delete;
    FragmentCounter& operator=(const FragmentCounter&) = delete;

    void Begin();
    void End();
    // The count between the last Begin and End; waits when GL is not done.
    uint64_t Result();
    // "fragment-shader invocations" or "samples passed".
    const char* What() const;

  private:
    unsigned query_ = 0;
    unsigned target_ = 0;
};

}  // namespace platform
