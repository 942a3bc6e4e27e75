#include "platform/depth_contents.h"

namespace platform {

void DepthContents::Cleared(float z, bool whole) {
    if (whole) {
        uniform_ = true;
        value_ = z;
    } else if (z != value_) {
        uniform_ = false;
    }
}

bool DepthContents::TestPasses(DWORD func) const {
    switch (func) {
        case D3DCMP_NEVER:
        case D3DCMP_LESS:
        case D3DCMP_EQUAL:
        case D3DCMP_GREATER:
        case D3DCMP_NOTEQUAL:
            return false;
        case D3DCMP_LESSEQUAL:
            // A fragment at the far plane ties with a buffer cleared to 1.
            return uniform_ && value_ >= 1.0f;
        case D3DCMP_GREATEREQUAL:
            return uniform_ && value_ <= 0.0f;
        default:
            // ALWAYS, and what the device draws as ALWAYS.
            return true;
    }
}

}  // namespace platform
