// IDirect3D7 and IDirect3DDevice7 over OpenGL 3.3 core.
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
// - Vertices stream through one ring buffer (stream_ring.h) that every draw
//   maps unsynchronised; one vertex array per vertex format reads it at
//   offset 0, and each draw starts at its own first vertex.
// - Each draw uses the shader variant its states name (shaders.h); the
//   variant's uniforms are sent by group, only where the program does not
//   already hold the group's current values.
#include "platform/device.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/frame_measure.h"
#include "platform/program_cache.h"

namespace platform {

namespace {

constexpr float kPixelCentreShift = 63.0f / 128.0f;

const float* Floats(const D3DMATRIX& m) {
    return &m._11;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    const float* x = Floats(a);
    const float* y = Floats(b);
    float* o = &out._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += x[r * 4 + k] * y[k * 4 + c];
            o[r * 4 + c] = sum;
        }
    return out;
}

// General 4 x 4 inverse by cofactors; a singular matrix gives the identity.
void Invert4(const float* m, double* out) {
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (std::fabs(det) < 1e-30) {
        for (int i = 0; i < 16; ++i)
            out[i] = (i % 5 == 0) ? 1.0 : 0.0;
        return;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
}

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

GLenum PrimitiveOf(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
    }
    return GL_NONE;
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

void ColorOf(D3DCOLOR c, float* out) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

const char* PrimitiveName(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return "POINTLIST";
        case D3DPT_LINELIST:
            return "LINELIST";
        case D3DPT_LINESTRIP:
            return "LINESTRIP";
        case D3DPT_TRIANGLELIST:
            return "TRIANGLELIST";
        case D3DPT_TRIANGLESTRIP:
            return "TRIANGLESTRIP";
        case D3DPT_TRIANGLEFAN:
            return "TRIANGLEFAN";
    }
    return "?";
}

}  // namespace

// ---------------------------------------------------------------- drawing

HRESULT Device::Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                      DWORD stencil) {
    LOCKSTEP_TRACE("Clear(%u, %p, 0x%x, 0x%08x, %g, %u)", rectCount, static_cast<void*>(rects),
                   flags, color, static_cast<double>(z), stencil);
    FlushBatch();
    gl::MakeCurrent();
    gl::StateCache& c = gl::Cache();
    GLuint framebuffer = target_->Framebuffer();
    c.BindDrawFramebuffer(framebuffer);
    lastFramebuffer_ = framebuffer;
    Surface* zbuffer = target_->AttachedZ();
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        c.ColorMask(true, true, true, true);
        float rgba[4];
        ColorOf(color, rgba);
        // A target without alpha reads as opaque wherever it is cleared.
        glClearColor(rgba[0], rgba[1], rgba[2], HasAlpha(target_->format) ? rgba[3] : 1.0f);
    }
    const bool clearsDepth = (flags & D3DCLEAR_ZBUFFER) && zbuffer != nullptr;
    const float depth = std::clamp(z, 0.0f, 1.0f);
    if (clearsDepth) {
        bits |= GL_DEPTH_BUFFER_BIT;
        c.DepthMask(true);
        gl::ClearDepth(depth);
    }
    if ((flags & D3DCLEAR_STENCIL) && zbuffer != nullptr &&
        zbuffer->format == Format::Depth24Stencil8) {
        bits |= GL_STENCIL_BUFFER_BIT;
        c.StencilWriteMask(0xFFFFFFFFu);
        glClearStencil(static_cast<GLint>(stencil));
    }
    bool wholeDepth = false;
    if (bits != 0) {
        c.Enable(GL_SCISSOR_TEST, true);
        const LONG vx0 = static_cast<LONG>(viewport_.dwX), vy0 = static_cast<LONG>(viewport_.dwY);
        const LONG vx1 = vx0 + static_cast<LONG>(viewport_.dwWidth);
        const LONG vy1 = vy0 + static_cast<LONG>(viewport_.dwHeight);
        auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
            x0 = std::max(x0, vx0);
            y0 = std::max(y0, vy0);
            x1 = std::min(x1, vx1);
            y1 = std::min(y1, vy1);
            if (x1 <= x0 || y1 <= y0)
                return;
            if (clearsDepth && x0 <= 0 && y0 <= 0 && x1 >= static_cast<LONG>(zbuffer->width) &&
                y1 >= static_cast<LONG>(zbuffer->height))
                wholeDepth = true;
            const RECT d = DeviceRect(*target_, RECT{x0, y0, x1, y1});
            c.Scissor(d.left, d.top, d.right - d.left, d.bottom - d.top);
            glClear(bits);
        };
        if (rects == nullptr || rectCount == 0)
            clearRect(vx0, vy0, vx1, vy1);
        else
            for (DWORD i = 0; i < rectCount; ++i)
                clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        target_->MarkDrawn();
    }
    if (clearsDepth)
        zbuffer->depth.Cleared(depth, wholeDepth);
    // The masks and the scissor now differ from what the states say (and
    // the depth test may be needed again, or no longer).
    dirty_ |= kDirtyRenderStates | kDirtyViewport;
    return D3D_OK;
}

const Device::VertexLayout* Device::LayoutFor(DWORD fvf, bool matrixIndex) {
    for (const VertexLayout& layout : layouts_)
        if (layout.fvf == fvf && layout.matrixIndex == matrixIndex)
            return &layout;
    const DWORD position = fvf & 0x00E;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW)
        return nullptr;
    VertexLayout layout;
    layout.fvf = fvf;
    int offset = 0;
    int positionSize = position == D3DFVF_XYZ ? 3 : 4;
    int normalOffset = -1, diffuseOffset = -1, specularOffset = -1;
    offset += positionSize * 4;
    if (fvf & D3DFVF_NORMAL) {
        normalOffset = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_RESERVED1)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        specularOffset = offset;
        offset += 4;
    }
    const int texCount = static_cast<int>((fvf >> 8) & 0xF);
    if (texCount > 0)
        layout.texCoordOffset = offset;
    offset += texCount * 8;
    layout.matrixIndex = matrixIndex;
    layout.stride = offset + (matrixIndex ? 4 : 0);
    glGenVertexArrays(1, &layout.vertexArray);
    gl::StateCache& c = gl::Cache();
    c.BindVertexArray(layout.vertexArray);
    c.BindArrayBuffer(vertexRing_.Buffer());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexRing_.Buffer());
    auto at = [](int o) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(o)); };
    glEnableVertexAttribArray(kAttributePosition);
    glVertexAttribPointer(kAttributePosition, positionSize, GL_FLOAT, GL_FALSE, layout.stride,
                          at(0));
    if (normalOffset >= 0) {
        glEnableVertexAttribArray(kAttributeNormal);
        glVertexAttribPointer(kAttributeNormal, 3, GL_FLOAT, GL_FALSE, layout.stride,
                              at(normalOffset));
    }
    // Direct3D colours are 0xAARRGGBB words: B, G, R, A in memory, which the
    // vertex shader puts in order (GL ES has no BGRA attributes).
    if (diffuseOffset >= 0) {
        glEnableVertexAttribArray(kAttributeDiffuse);
        glVertexAttribPointer(kAttributeDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, layout.stride,
                              at(diffuseOffset));
    }
    if (specularOffset >= 0) {
        glEnableVertexAttribArray(kAttributeSpecular);
        glVertexAttribPointer(kAttributeSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, layout.stride,
                              at(specularOffset));
    }
    if (layout.texCoordOffset >= 0) {
        glEnableVertexAttribArray(kAttributeTexCoord);
        glVertexAttribPointer(kAttributeTexCoord, 2, GL_FLOAT, GL_FALSE, layout.stride,
                              at(layout.texCoordOffset));
    }
    if (matrixIndex) {
        glEnableVertexAttribArray(kAttributeMatrix);
        glVertexAttribPointer(kAttributeMatrix, 1, GL_FLOAT, GL_FALSE, layout.stride, at(offset));
    }
    layouts_.push_back(layout);
    return &layouts_.back();
}

GLuint Device::StreamVertices(const void* data, size_t bytes, GLsizei stride, GLint* first) {
    const auto step = static_cast<size_t>(stride);
    size_t start = vertexRing_.Write(data, bytes, step);
    if (start == SIZE_MAX)
        return 0;
    *first = static_cast<GLint>(start / step);
    return 1;
}

GLintptr Device::StreamIndices(const WORD* indices, size_t count) {
    size_t start = indexRing_.Write(indices, count * sizeof(WORD), 4);
    return start == SIZE_MAX ? -1 : static_cast<GLintptr>(start);
}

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

void Device::Stamp(UniformGroup group) {
    // One counter for every device: a stamp names one set of values for good.
    static uint64_t next = 0;
    stamps_[group] = ++next;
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

void Device::ComputeWorldView() {
    D3DMATRIX wv = Multiply(world_, view_);
    std::memcpy(worldView_, Floats(wv), sizeof worldView_);
    normalMatrixStale_ = true;
    Stamp(kGroupWorldView);
}

void Device::ComputeNormalMatrix() {
    normalMatrixStale_ = false;
    // Normals move through the inverse transpose of world x view.
    const float* m = worldView_;
    double a = m[0], b = m[1], cc = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9],
           i = m[10];
    double det = a * (e * i - f * h) - b * (d * i - f * g) + cc * (d * h - e * g);
    float n[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (std::fabs(det) > 1e-30) {
        // Cofactor matrix / det is the inverse transpose.
        double cof[9] = {e * i - f * h,     -(d * i - f * g),  d * h - e * g,
                         -(b * i - cc * h), a * i - cc * g,    -(a * h - b * g),
                         b * f - cc * e,    -(a * f - cc * d), a * e - b * d};
        for (int k = 0; k < 9; ++k)
            n[k] = static_cast<float>(cof[k] / det);
    }
    std::memcpy(normalMatrix_, n, sizeof normalMatrix_);
}

void Device::ComputeClipPlanes() {
    // World-space planes into camera space: P' = inverse(view) * P.
    double inv[16];
    Invert4(Floats(view_), inv);
    for (int p = 0; p < kMaxClipPlanes; ++p)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += inv[r * 4 + k] * clipPlanes_[p][k];
            cameraClipPlanes_[p][r] = static_cast<float>(sum);
        }
    Stamp(kGroupClipPlanes);
}

void Device::ComputeLights() {
    LightValues& out = lightValues_;
    out = LightValues{};
    const float* v = Floats(view_);
    int count = 0;
    for (const Light& entry : lights_) {
        if (!entry.enabled || count == kMaxLights)
            continue;
        const D3DLIGHT7& l = entry.light;
        const D3DVECTOR& p = l.dvPosition;
        const D3DVECTOR& d = l.dvDirection;
        float* position = out.position[count];
        float* direction = out.direction[count];
        for (int c = 0; c < 3; ++c) {
            position[c] = p.x * v[c] + p.y * v[4 + c] + p.z * v[8 + c] + v[12 + c];
            direction[c] = d.x * v[c] + d.y * v[4 + c] + d.z * v[8 + c];
        }
        float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                 direction[2] * direction[2]);
        if (length > 0.0f)
            for (int c = 0; c < 3; ++c)
                direction[c] /= length;
        // Anything but spot and directional lights as a point light.
        out.type[count] = l.dltType == D3DLIGHT_DIRECTIONAL ? 3
                          : l.dltType == D3DLIGHT_SPOT      ? 2
                                                            : 1;
        position[3] = static_cast<float>(out.type[count]);
        direction[3] = l.dltType == D3DLIGHT_DIRECTIONAL ? D3DLIGHT_RANGE_MAX : l.dvRange;
        const D3DCOLORVALUE* colours[3] = {&l.dcvDiffuse, &l.dcvSpecular, &l.dcvAmbient};
        float* targets[3] = {out.diffuse[count], out.specular[count], out.ambient[count]};
        for (int k = 0; k < 3; ++k) {
            targets[k][0] = colours[k]->r;
            targets[k][1] = colours[k]->g;
            targets[k][2] = colours[k]->b;
            targets[k][3] = colours[k]->a;
        }
        out.attenuation[count][0] = l.dvAttenuation0;
        out.attenuation[count][1] = l.dvAttenuation1;
        out.attenuation[count][2] = l.dvAttenuation2;
        out.attenuation[count][3] = l.dvFalloff;
        out.spot[count][0] = std::cos(l.dvTheta * 0.5f);
        out.spot[count][1] = std::cos(l.dvPhi * 0.5f);
        ++count;
    }
    out.count = count;
    Stamp(kGroupLights);
}

void Device::ComputeMaterial() {
    ColorOf(renderStates_[D3DRENDERSTATE_AMBIENT], globalAmbient_);
    Stamp(kGroupMaterial);
}

void Device::ApplyStage() {
    const DWORD* rs = renderStates_;
    Surface* texture = textures_[0];
    gl::Cache().BindTexture(0, texture != nullptr ? texture->SampledTexture() : 0);
    StageValues& out = stageValues_;
    ColorOf(rs[D3DRENDERSTATE_TEXTUREFACTOR], out.factor);
    out.key[0] = out.key[1] = out.key[2] = 0.0f;
    if (texture != nullptr && texture->hasSourceKey) {
        uint8_t bytes[4];
        std::memcpy(bytes, &texture->sourceKey.dwColorSpaceLowValue, 4);
        uint32_t argb = DecodeTexel(texture->format, bytes);
        out.key[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
        out.key[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
        out.key[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    }
    out.alphaRef = static_cast<float>(rs[D3DRENDERSTATE_ALPHAREF] & 0xFF);
    Stamp(kGroupStage);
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

namespace {

// D3DTOP_* as the fragment stage draws it: the documented 1..16, anything else
// as MODULATE (what the stage does with an operation it does not know).
uint8_t StageOp(DWORD op) {
    return op >= D3DTOP_DISABLE && op <= 16 ? static_cast<uint8_t>(op)
                                            : static_cast<uint8_t>(D3DTOP_MODULATE);
}

// D3DTA_*: the selector (diffuse, current and unknown ones read the diffuse
// colour at stage 0) and the complement and alpha-replicate modifiers.
uint8_t StageArg(DWORD arg) {
    DWORD which = arg & 15;
    if (which != D3DTA_TEXTURE && which != D3DTA_TFACTOR && which != D3DTA_SPECULAR)
        which = D3DTA_DIFFUSE;
    return static_cast<uint8_t>(which | (arg & 0x30));
}

// The stage's operation with the arguments it does not read set to zero.
void StageOperation(DWORD op, DWORD arg1, DWORD arg2, uint8_t* outOp, uint8_t* outArg1,
                    uint8_t* outArg2) {
    *outOp = StageOp(op);
    *outArg1 = *outOp == D3DTOP_DISABLE || *outOp == D3DTOP_SELECTARG2 ? 0 : StageArg(arg1);
    *outArg2 = *outOp == D3DTOP_DISABLE || *outOp == D3DTOP_SELECTARG1 ? 0 : StageArg(arg2);
}

uint8_t KeyAddress(DWORD a) {
    if (a == D3DTADDRESS_MIRROR)
        return 2;
    if (a == D3DTADDRESS_CLAMP || a == D3DTADDRESS_BORDER)
        return 3;
    return 1;
}

}  // namespace

void Device::SelectProgram(DWORD fvf) {
    const DWORD* rs = renderStates_;
    const DWORD* ts = stageStates_[0];
    VertexVariant v;
    v.transformed = (fvf & 0x00E) == D3DFVF_XYZ;
    v.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    v.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    if (v.transformed) {
        v.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
        v.clipMask =
            static_cast<uint8_t>(rs[D3DRENDERSTATE_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1));
        v.lighting = rs[D3DRENDERSTATE_LIGHTING] != FALSE;
    }
    if (v.lighting) {
        v.specularEnable = rs[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
        v.localViewer = rs[D3DRENDERSTATE_LOCALVIEWER] != FALSE;
        v.normalize = v.hasNormal && rs[D3DRENDERSTATE_NORMALIZENORMALS] != FALSE;
        // With COLORVERTEX off every colour comes from the material; a vertex
        // colour the vertex does not have is the material's too.
        const bool vertexColour = rs[D3DRENDERSTATE_COLORVERTEX] != FALSE;
        const D3DRENDERSTATETYPE sources[4] = {
            D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DRENDERSTATE_SPECULARMATERIALSOURCE,
            D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DRENDERSTATE_EMISSIVEMATERIALSOURCE};
        for (int i = 0; i < 4; ++i) {
            const DWORD s = vertexColour ? rs[sources[i]] : D3DMCS_MATERIAL;
            v.materialSource[i] = s == D3DMCS_COLOR1 && v.hasDiffuse    ? 1
                                  : s == D3DMCS_COLOR2 && v.hasSpecular ? 2
                                                                        : 0;
        }
        v.lightCount = static_cast<uint8_t>(lightValues_.count);
        for (int i = 0; i < lightValues_.count; ++i)
            v.lightType[i] = lightValues_.type[i];
    }
    FragmentVariant f;
    Surface* texture = textures_[0];
    f.texture = texture != nullptr;
    f.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    f.addSpecular = rs[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
    if (rs[D3DRENDERSTATE_ALPHATESTENABLE] != FALSE &&
        rs[D3DRENDERSTATE_ALPHAFUNC] >= D3DCMP_NEVER &&
        rs[D3DRENDERSTATE_ALPHAFUNC] <= D3DCMP_ALWAYS)
        f.alphaFunc = static_cast<uint8_t>(rs[D3DRENDERSTATE_ALPHAFUNC]);
    if (f.texture) {
        f.colorKey = texture->hasSourceKey && rs[D3DRENDERSTATE_COLORKEYENABLE] != FALSE;
        if (f.colorKey) {
            f.addressU = KeyAddress(ts[D3DTSS_ADDRESSU]);
            f.addressV = KeyAddress(ts[D3DTSS_ADDRESSV]);
        }
        StageOperation(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], &f.colorOp,
                       &f.colorArg1, &f.colorArg2);
        StageOperation(ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], &f.alphaOp,
                       &f.alphaArg1, &f.alphaArg2);
    }
    const ProgramKey key = PackKey(v, f);
    if (key != key_ || program_ == nullptr) {
        key_ = key;
        program_ = FindProgram(key);
    }
    // Only the planes the variant writes are enabled, and only for vertices
    // the device transforms.
    gl::Cache().ClipDistances(v.clipMask);
}

void Device::UploadUniforms() {
    ShaderProgram& p = *program_;
    uint64_t* has = p.stamps;
    if (has[kGroupViewport] != stamps_[kGroupViewport]) {
        has[kGroupViewport] = stamps_[kGroupViewport];
        if (p.screen >= 0)
            glUniform4fv(p.screen, 1, viewportValues_.screen);
        glUniform2fv(p.pixelOffset, 1, viewportValues_.pixelOffset);
    }
    if (has[kGroupWorldView] != stamps_[kGroupWorldView]) {
        has[kGroupWorldView] = stamps_[kGroupWorldView];
        if (p.worldView >= 0)
            glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView_);
        // Only lit variants with normals read it; the many unlit draws that
        // each move their own quad do not pay for the inverse.
        if (p.normalMatrix >= 0) {
            if (normalMatrixStale_)
                ComputeNormalMatrix();
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normalMatrix_);
        }
    }
    if (has[kGroupProjection] != stamps_[kGroupProjection]) {
        has[kGroupProjection] = stamps_[kGroupProjection];
        if (p.projection >= 0)
            glUniformMatrix4fv(p.projection, 1, GL_FALSE, Floats(projection_));
    }
    if (has[kGroupClipPlanes] != stamps_[kGroupClipPlanes]) {
        has[kGroupClipPlanes] = stamps_[kGroupClipPlanes];
        if (p.clipPlanes >= 0)
            glUniform4fv(p.clipPlanes, kMaxClipPlanes, &cameraClipPlanes_[0][0]);
    }
    if (has[kGroupLights] != stamps_[kGroupLights]) {
        has[kGroupLights] = stamps_[kGroupLights];
        const LightValues& l = lightValues_;
        // The variant is made for exactly this many lights.
        if (l.count > 0) {
            auto upload4 = [&](GLint at, const float(*values)[4]) {
                if (at >= 0)
                    glUniform4fv(at, l.count, &values[0][0]);
            };
            upload4(p.lightPosition, l.position);
            upload4(p.lightDirection, l.direction);
            upload4(p.lightDiffuse, l.diffuse);
            upload4(p.lightSpecular, l.specular);
            upload4(p.lightAmbient, l.ambient);
            upload4(p.lightAttenuation, l.attenuation);
            if (p.lightSpot >= 0)
                glUniform2fv(p.lightSpot, l.count, &l.spot[0][0]);
        }
    }
    if (has[kGroupMaterial] != stamps_[kGroupMaterial]) {
        has[kGroupMaterial] = stamps_[kGroupMaterial];
        const D3DMATERIAL7& m = material_;
        auto upload = [](GLint at, const D3DCOLORVALUE& c) {
            if (at >= 0)
                glUniform4f(at, c.r, c.g, c.b, c.a);
        };
        upload(p.materialDiffuse, m.diffuse);
        upload(p.materialAmbient, m.ambient);
        upload(p.materialSpecular, m.specular);
        upload(p.materialEmissive, m.emissive);
        if (p.materialPower >= 0)
            glUniform1f(p.materialPower, m.power);
        if (p.globalAmbient >= 0)
            glUniform4fv(p.globalAmbient, 1, globalAmbient_);
    }
    if (has[kGroupStage] != stamps_[kGroupStage]) {
        has[kGroupStage] = stamps_[kGroupStage];
        if (p.textureFactor >= 0)
            glUniform4fv(p.textureFactor, 1, stageValues_.factor);
        if (p.keyColor >= 0)
            glUniform3fv(p.keyColor, 1, stageValues_.key);
        if (p.alphaRef >= 0)
            glUniform1f(p.alphaRef, stageValues_.alphaRef);
    }
}

bool Device::Prepare(const VertexLayout& layout) {
    gl::StateCache& c = gl::Cache();
    GLuint framebuffer = target_->Framebuffer();
    c.BindDrawFramebuffer(framebuffer);
    // A Z-buffer attached since may hold other depths than the ones the depth
    // test was left off for.
    if (framebuffer != lastFramebuffer_ || Surface::DepthAttachments() != seenDepthAttachments_) {
        lastFramebuffer_ = framebuffer;
        seenDepthAttachments_ = Surface::DepthAttachments();
        dirty_ |= kDirtyRenderStates | kDirtyViewport;
    }
    const unsigned dirty = dirty_;
    dirty_ = 0;
    if (dirty & kDirtyRenderStates)
        ApplyRenderStates();
    if (dirty & kDirtyViewport)
        ApplyViewport();
    if (dirty & kDirtyWorldView)
        ComputeWorldView();
    if (dirty & kDirtyProjection)
        Stamp(kGroupProjection);
    if (dirty & kDirtyClipPlanes)
        ComputeClipPlanes();
    if (dirty & kDirtyLights)
        ComputeLights();
    if (dirty & kDirtyLighting)
        ComputeMaterial();
    if (dirty & kDirtySampler)
        ApplySampler();
    if (dirty & kDirtyStage)
        ApplyStage();
    else
        c.BindTexture(0, textures_[0] != nullptr ? textures_[0]->SampledTexture() : 0);
    // The variant depends on the vertex format, lighting and lights, the
    // stage and the clip planes; anything else leaves it as it is.
    if ((dirty & (kDirtyRenderStates | kDirtyLights | kDirtyLighting | kDirtyStage)) ||
        layout.fvf != lastFvf_ || keyDirty_) {
        lastFvf_ = layout.fvf;
        keyDirty_ = false;
        SelectProgram(layout.fvf);
    }
    if (program_ == nullptr)
        return false;
    c.UseProgram(program_->program);
    UploadUniforms();
    c.BindVertexArray(layout.vertexArray);
    return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                              DWORD flags) {
    LOCKSTEP_TRACE("DrawPrimitive(%s, 0x%x, %u)", PrimitiveName(type), fvf, vertexCount);
    return Submit(type, fvf, static_cast<const uint8_t*>(vertices), vertexCount, nullptr, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                     DWORD vertexCount, LPWORD indices, DWORD indexCount,
                                     DWORD flags) {
    LOCKSTEP_TRACE("DrawIndexedPrimitive(%s, 0x%x, %u, %u)", PrimitiveName(type), fvf, vertexCount,
                   indexCount);
    if (indices == nullptr)
        return DDERR_INVALIDPARAMS;
    return Submit(type, fvf, static_cast<const uint8_t*>(vertices), vertexCount, indices,
                  indexCount);
}

HRESULT Device::Submit(D3DPRIMITIVETYPE type, DWORD fvf, const uint8_t* vertices, DWORD vertexCount,
                       const WORD* indices, DWORD indexCount) {
    const GLenum mode = PrimitiveOf(type);
    if (vertices == nullptr || mode == GL_NONE)
        return DDERR_INVALIDPARAMS;
    if (vertexCount == 0 || (indices != nullptr && indexCount == 0))
        return D3D_OK;
    gl::MakeCurrent();
    const VertexLayout* layout = LayoutFor(fvf);
    if (layout == nullptr)
        return DDERR_INVALIDPARAMS;
    const bool triangles =
        type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
    // Without a texture the coordinates are never read, so they need no wrap.
    const bool wrapped = (renderStates_[D3DRENDERSTATE_WRAP0] & (D3DWRAP_U | D3DWRAP_V)) &&
                         layout->texCoordOffset >= 0 && textures_[0] != nullptr;
    const bool lastVertexFlat =
        !gl::kFirstVertexProvokes && renderStates_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    if (triangles && (wrapped || lastVertexFlat))
        return SubmitTriangles(type, *layout, vertices, vertexCount, indices, indexCount);
    return Emit(mode, *layout, vertices, vertexCount, indices, indexCount);
}

HRESULT Device::Emit(GLenum mode, const VertexLayout& layout, const uint8_t* vertices,
                     DWORD vertexCount, const WORD* indices, DWORD indexCount) {
    target_->MarkDrawn();
    if (Merge(mode, layout, vertices, vertexCount, indices, indexCount)) {
        CountDraw();
        return D3D_OK;
    }
    if (!Prepare(layout))
        return DDERR_GENERIC;
    GLint first = 0;
    if (!StreamVertices(vertices, static_cast<size_t>(vertexCount) * layout.stride, layout.stride,
                        &first))
        return DDERR_GENERIC;
    if (indices != nullptr) {
        if (!DrawIndexed(mode, indices, indexCount, first))
            return DDERR_GENERIC;
    } else {
        glDrawArrays(mode, first, static_cast<GLsizei>(vertexCount));
    }
    CountDraw();
    CountGlDraw();
    pacing_.AfterDraw(indices != nullptr ? indexCount : vertexCount);
    return D3D_OK;
}

bool Device::DrawIndexed(GLenum mode, const WORD* indices, DWORD count, GLint first) {
    if constexpr (gl::kBaseVertexDraws) {
        GLintptr offset = StreamIndices(indices, count);
        if (offset < 0)
            return false;
        gl::DrawElementsBaseVertex(mode, static_cast<GLsizei>(count), offset, first);
    } else {
        // The ring's vertices may start past 65535, so the moved indices are 32-bit.
        rebased_.resize(count);
        for (DWORD i = 0; i < count; ++i)
            rebased_[i] = static_cast<uint32_t>(indices[i]) + static_cast<uint32_t>(first);
        size_t offset =
            indexRing_.Write(rebased_.data(), count * sizeof(uint32_t), sizeof(uint32_t));
        if (offset == SIZE_MAX)
            return false;
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(offset));
    }
    return true;
}

HRESULT Device::SubmitTriangles(D3DPRIMITIVETYPE type, const VertexLayout& layout,
                                const uint8_t* vertices, DWORD vertexCount, const WORD* indices,
                                DWORD indexCount) {
    const DWORD count = indices != nullptr ? indexCount : vertexCount;
    DWORD triangles = 0;
    if (type == D3DPT_TRIANGLELIST)
        triangles = count / 3;
    else if (count >= 3)
        triangles = count - 2;
    if (triangles == 0)
        return D3D_OK;
    const size_t stride = static_cast<size_t>(layout.stride);
    scratch_.resize(static_cast<size_t>(triangles) * 3 * stride);
    auto vertexAt = [&](DWORD i) -> const uint8_t* {
        DWORD v = indices != nullptr ? indices[i] : i;
        return v < vertexCount ? vertices + static_cast<size_t>(v) * stride : nullptr;
    };
    const DWORD wrap = layout.texCoordOffset >= 0 ? renderStates_[D3DRENDERSTATE_WRAP0] : 0;
    DWORD written = 0;
    for (DWORD t = 0; t < triangles; ++t) {
        DWORD corner[3];
        if (type == D3DPT_TRIANGLELIST) {
            corner[0] = 3 * t;
            corner[1] = 3 * t + 1;
            corner[2] = 3 * t + 2;
        } else if (type == D3DPT_TRIANGLESTRIP) {
            // Odd triangles of a strip run the other way; swapping the last two
            // keeps their first vertex (the flat-shading one) and their facing.
            corner[0] = t;
            corner[1] = (t & 1) ? t + 2 : t + 1;
            corner[2] = (t & 1) ? t + 1 : t + 2;
        } else {
            corner[0] = t + 1;
            corner[1] = t + 2;
            corner[2] = 0;
        }
        if constexpr (!gl::kFirstVertexProvokes) {
            // The same triangle turned round once: facing kept, first vertex last.
            const DWORD firstCorner = corner[0];
            corner[0] = corner[1];
            corner[1] = corner[2];
            corner[2] = firstCorner;
        }
        uint8_t* out = &scratch_[static_cast<size_t>(written) * 3 * stride];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const uint8_t* v = vertexAt(corner[k]);
            if (v == nullptr) {
                valid = false;
                break;
            }
            std::memcpy(out + k * stride, v, stride);
        }
        if (!valid)
            continue;
        // Where corners lie more than half the texture apart, the smaller
        // coordinates are taken one further round, so the triangle spans the
        // short way across the seam.
        for (int axis = 0; axis < 2; ++axis) {
            if (!(wrap & (axis == 0 ? D3DWRAP_U : D3DWRAP_V)))
                continue;
            float c[3];
            for (int k = 0; k < 3; ++k)
                std::memcpy(&c[k], out + k * stride + layout.texCoordOffset + axis * 4, 4);
            float top = std::max({c[0], c[1], c[2]});
            for (int k = 0; k < 3; ++k)
                if (top - c[k] > 0.5f) {
                    c[k] += 1.0f;
                    std::memcpy(out + k * stride + layout.texCoordOffset + axis * 4, &c[k], 4);
                }
        }
        ++written;
    }
    if (written == 0)
        return D3D_OK;
    return Emit(GL_TRIANGLES, layout, scratch_.data(), written * 3, nullptr, 0);
}

}  // namespace platform
