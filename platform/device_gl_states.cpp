// The device's render states, viewport and sampler as GL state.
//
// Conventions kept here:
// - The render target stores rows top first and the device draws with y
//   flipped, so a GL window coordinate is the Direct3D screen coordinate.
// - Culling is judged on screen: Direct3D's clockwise is OpenGL's
//   counter-clockwise (front) in these coordinates.
// - Pixel centres: Direct3D puts them on integer coordinates, OpenGL on
//   half-integers. Every position moves by just under half a pixel (63/128),
//   which gives Direct3D's coverage and texel alignment and keeps the edges
//   of pixel-aligned quads off the pixel centres, so no fill-rule tie arises.
#include <algorithm>
#include <cstring>

#include "platform/device.h"

namespace platform {

namespace {

constexpr float kPixelCentreShift = 63.0f / 128.0f;

GLenum CompareFunc(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum StencilOpOf(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum BlendOf(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

GLint AddressOf(DWORD a) {
    switch (a) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return gl::BorderAddress();
        default:
            return GL_REPEAT;
    }
}

}  // namespace

// A test that cannot fail and writes nothing is left off. Every change of
// what the buffer holds (a clear, the first writing draw after it) comes with
// the states applied again, so the test is back on from the draw after.
bool Device::DepthTestNeeded(Surface* zbuffer) {
    const DWORD* rs = renderStates_;
    if (zbuffer == nullptr || rs[D3DRENDERSTATE_ZENABLE] == D3DZB_FALSE)
        return false;
    if (rs[D3DRENDERSTATE_ZWRITEENABLE] != FALSE) {
        zbuffer->depth.Written();
        return true;
    }
    return !zbuffer->depth.TestPasses(rs[D3DRENDERSTATE_ZFUNC]);
}

void Device::ApplyRenderStates() {
    gl::StateCache& c = gl::Cache();
    const DWORD* rs = renderStates_;
    Surface* zbuffer = target_->AttachedZ();
    const bool depth = DepthTestNeeded(zbuffer);
    c.Enable(GL_DEPTH_TEST, depth);
    if (depth) {
        c.DepthFunc(CompareFunc(rs[D3DRENDERSTATE_ZFUNC]));
        c.DepthMask(rs[D3DRENDERSTATE_ZWRITEENABLE] != FALSE);
    }
    const bool stencil = zbuffer != nullptr && zbuffer->format == Format::Depth24Stencil8 &&
                         rs[D3DRENDERSTATE_STENCILENABLE] != FALSE;
    c.Enable(GL_STENCIL_TEST, stencil);
    if (stencil) {
        c.StencilFunc(CompareFunc(rs[D3DRENDERSTATE_STENCILFUNC]),
                      static_cast<GLint>(rs[D3DRENDERSTATE_STENCILREF] & 0xFF),
                      rs[D3DRENDERSTATE_STENCILMASK]);
        c.StencilWriteMask(rs[D3DRENDERSTATE_STENCILWRITEMASK]);
        c.StencilOp(StencilOpOf(rs[D3DRENDERSTATE_STENCILFAIL]),
                    StencilOpOf(rs[D3DRENDERSTATE_STENCILZFAIL]),
                    StencilOpOf(rs[D3DRENDERSTATE_STENCILPASS]));
    }
    const bool blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
    c.Enable(GL_BLEND, blend);
    if (blend) {
        DWORD source = rs[D3DRENDERSTATE_SRCBLEND];
        GLenum s = BlendOf(source), d = BlendOf(rs[D3DRENDERSTATE_DESTBLEND]);
        // The two BOTH factors set source and destination together.
        if (source == D3DBLEND_BOTHSRCALPHA) {
            s = GL_SRC_ALPHA;
            d = GL_ONE_MINUS_SRC_ALPHA;
        } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
            s = GL_ONE_MINUS_SRC_ALPHA;
            d = GL_SRC_ALPHA;
        }
        c.BlendFunc(s, d);
    }
    const DWORD cull = rs[D3DRENDERSTATE_CULLMODE];
    c.Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW)
        c.CullFace(GL_FRONT);
    else if (cull == D3DCULL_CCW)
        c.CullFace(GL_BACK);
    // A target without alpha keeps reading as opaque.
    c.ColorMask(true, true, true, HasAlpha(target_->format));
    GLenum mode = rs[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME ? gl::kPolygonLine
                  : rs[D3DRENDERSTATE_FILLMODE] == D3DFILL_POINT   ? gl::kPolygonPoint
                                                                   : gl::kPolygonFill;
    if (mode != polygonMode_) {
        gl::PolygonMode(mode);
        polygonMode_ = mode;
    }
}

void Device::ApplyViewport() {
    gl::StateCache& c = gl::Cache();
    const GLint x = static_cast<GLint>(viewport_.dwX), y = static_cast<GLint>(viewport_.dwY);
    const GLint w = static_cast<GLint>(viewport_.dwWidth),
                h = static_cast<GLint>(viewport_.dwHeight);
    // A scaled target: the same rectangle in its device pixels, where
    // pre-transformed positions follow through the viewport transform.
    const RECT d = DeviceRect(*target_, RECT{x, y, x + w, y + h});
    const GLint dw = d.right - d.left, dh = d.bottom - d.top;
    c.Viewport(d.left, d.top, dw, dh);
    // Drawing is kept inside the viewport, as Direct3D's clipping does.
    c.Enable(GL_SCISSOR_TEST, true);
    c.Scissor(d.left, d.top, dw, dh);
    c.DepthRange(viewport_.dvMinZ, viewport_.dvMaxZ);
    // The pixel centres are the device's, so the shift is in device pixels.
    const float deviceW = static_cast<float>(dw), deviceH = static_cast<float>(dh);
    const ViewportValues values{
        {2.0f / static_cast<float>(w), 2.0f / static_cast<float>(h), static_cast<float>(x),
         static_cast<float>(y)},
        {2.0f * kPixelCentreShift / deviceW, 2.0f * kPixelCentreShift / deviceH}};
    // A Clear marks the viewport dirty only for the scissor it moved.
    if (stamps_[kGroupViewport] == 0 ||
        std::memcmp(&values, &viewportValues_, sizeof values) != 0) {
        viewportValues_ = values;
        Stamp(kGroupViewport);
    }
}

void Device::ApplySampler() {
    const DWORD* ts = stageStates_[0];
    auto filter = [](DWORD f) { return f == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR; };
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, filter(ts[D3DTSS_MAGFILTER]));
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, filter(ts[D3DTSS_MINFILTER]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, AddressOf(ts[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, AddressOf(ts[D3DTSS_ADDRESSV]));
    float border[4];
    ColorOf(ts[D3DTSS_BORDERCOLOR], border);
    gl::SamplerBorderColor(sampler_, border);
    if (gl::HaveAnisotropy()) {
        // Where anisotropy is not used the anisotropic filters are plain linear
        // (max anisotropy 1).
        const bool anisotropic =
            gl::UseAnisotropy() && (ts[D3DTSS_MAGFILTER] == D3DTFG_ANISOTROPIC ||
                                    ts[D3DTSS_MINFILTER] == D3DTFN_ANISOTROPIC);
        float amount =
            anisotropic ? static_cast<float>(std::max<DWORD>(1, ts[D3DTSS_MAXANISOTROPY])) : 1.0f;
        glSamplerParameterf(sampler_, gl::kTextureMaxAnisotropy, amount);
    }
    gl::Cache().BindSampler(0, sampler_);
}

}  // namespace platform
