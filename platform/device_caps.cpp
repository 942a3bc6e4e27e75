// The device's capabilities. Textures are bounded at 4096 texels a side, the
// largest that the hardware of the show's time offered, and lower where the GL
// driver's own limit is lower: a picture whose texture would pass it is refused
// by the loader with a line, rather than made into a texture GL drops silently.
#include "platform/device.h"
#include "platform/gl_context.h"

namespace platform {

namespace {
constexpr GLint kLargestTextureSide = 4096;
}  // namespace

HRESULT Device::GetCaps(LPD3DDEVICEDESC7 desc) {
    LOCKSTEP_TRACE("GetCaps");
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    gl::MakeCurrent();
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    if (side <= 0 || side > kLargestTextureSide)
        side = kLargestTextureSide;
    *desc = D3DDEVICEDESC7{};
    desc->dwMinTextureWidth = desc->dwMinTextureHeight = 1;
    desc->dwMaxTextureWidth = desc->dwMaxTextureHeight = static_cast<DWORD>(side);
    return D3D_OK;
}

}  // namespace platform
