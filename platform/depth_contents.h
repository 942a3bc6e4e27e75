// What a Z-buffer is known to hold: one value everywhere since a clear, or
// anything. A depth test that reads such a buffer without writing it and
// cannot fail against that value is the same as no test, and llvmpipe then
// reads no depth tiles for the draw: the letters' additive sprites, tested
// against a buffer nothing writes, spent a fifth of their frame there.
#pragma once

#include "platform/d3d7.h"

namespace platform {

class DepthContents {
  public:
    // A clear of the buffer to z, over all of it or over part.
    void Cleared(float z, bool whole);
    // A draw wrote (or may have written) depth.
    void Written() { uniform_ = false; }
    // True when every fragment passes the comparison func (D3DCMP_*) against
    // what the buffer holds. Fragments lie between the viewport's depths,
    // inside [0, 1]: clipping cuts off whatever is nearer or farther.
    bool TestPasses(DWORD func) const;

  private:
    bool uniform_ = false;  // a new buffer holds whatever GL gave it
    float value_ = 0.0f;
};

}  // namespace platform
