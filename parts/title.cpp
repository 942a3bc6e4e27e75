// Title scene. Not built yet: its operations hold nothing, so releasing is
// always safe, before loading and twice.
#include "parts/show_parts.h"

namespace title {

int LoadPart(IDirect3DDevice7 *device) {
  (void)device;
  return 0;
}

int UpdatePart(IDirect3DDevice7 *device, FrameInfo *frame) {
  (void)device;
  (void)frame;
  return 0;
}

int RenderPart(IDirect3DDevice7 *device) {
  (void)device;
  return 0;
}

int ReleasePart(IDirect3DDevice7 *device) {
  (void)device;
  return 0;
}

} // namespace title
