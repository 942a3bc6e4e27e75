// Reaching a show time other than 0 (--start, --from). The frames before it run
// as in a run from 0 on the virtual clock at the show's usual step, with every
// sync event and every update, so that whatever parts keep from frame to frame
// (flags that stay set, rebuilt bands, particles, fired sync flags, the random
// sequence) is what a run from 0 has there. Nothing is presented on the way.
//
// Renders change nothing but the device's pictures, so only those whose results
// can still be seen at the target run: from one second before the start of the
// hand-over chain of parts that holds it (the box lattice and the tunnel, the
// tentacles and the finale share frames and pass on stencil values, trails and
// back buffers), so that what the part before leaves set is there as well. A
// target in a part whose every frame clears what it draws against and reads
// no earlier picture (the letters, the metaballs) needs no frame drawn
// before its own.
#pragma once

#include <cstdint>

// Frames on the way to targetMs whose show time is at least this are rendered.
uint32_t CatchUpRenderFromMs(uint32_t targetMs);

// The next clock step from elapsedMs on the way to targetMs: the usual step,
// shortened to land on the target itself.
uint32_t CatchUpStepMs(uint32_t elapsedMs, uint32_t targetMs);
