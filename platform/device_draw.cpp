// IDirect3D7 and IDirect3DDevice7 over OpenGL 3.3 core: Clear and the two draw
// calls. A draw runs one way through the device's files: here it is checked
// and, where Direct3D's wrapping or flat shading asks for it, written out
// triangle by triangle; then it joins the pending merged draw
// (device_draw_merge.cpp) or goes to GL alone (device_draw_gl.cpp), which
// brings the GL state (device_gl_states.cpp) and the shader variant and its
// uniforms (device_shader.cpp) up to date.
#include "platform/device.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/frame_measure.h"
#include "platform/triangle_corners.h"

namespace platform {

namespace {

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

// The traces run before Submit checks its arguments, so a value outside the enum must still give
// printable text.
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

HRESULT Device::Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                      DWORD stencil) {
    LOCKSTEP_TRACE("Clear(%u, %p, 0x%x, 0x%08x, %g, %u)", rectCount, static_cast<void*>(rects),
                   flags, color, static_cast<double>(z), stencil);
    // Draws issued before the clear must reach GL before it, or they would appear on top of the
    // cleared picture.
    FlushBatch();
    gl::MakeCurrent();
    gl::StateCache& c = gl::Cache();
    GLuint framebuffer = target_->Framebuffer();
    c.BindDrawFramebuffer(framebuffer);
    lastFramebuffer_ = framebuffer;
    Surface* zbuffer = target_->AttachedZ();
    GLbitfield bits = 0;
    // glClear obeys the write masks, so each buffer asked for has its mask opened first. A mask
    // left shut by the render states would keep the old contents.
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        c.ColorMask(true, true, true, true);
        float rgba[4];
        ColorOf(color, rgba);
        // A target without alpha reads as opaque wherever it is cleared.
        glClearColor(rgba[0], rgba[1], rgba[2], HasAlpha(target_->format) ? rgba[3] : 1.0f);
    }
    // A depth or stencil clear without an attached Z-buffer is passed over, not refused; stencil
    // also needs the format that has it. A z outside 0 to 1 is clamped, so 1.5 clears to 1.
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
        // Cuts one rectangle to the viewport and clears it through the scissor box. With a
        // viewport of 200 by 100 at 100,50 the far edges are 300 and 150, and a rectangle from 0,0
        // to 150,80 becomes 100,50 to 150,80.
        auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
            x0 = std::max(x0, vx0);
            y0 = std::max(y0, vy0);
            x1 = std::min(x1, vx1);
            y1 = std::min(y1, vy1);
            // Nothing is left after the cut. GL refuses a scissor box of negative size, so going
            // on could clear the box set before.
            if (x1 <= x0 || y1 <= y0)
                return;
            // A single rectangle must cover the Z-buffer to count as whole: at 640 by 480, one
            // from 0,0 to 640,480 does, while two halves side by side leave the flag false.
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
    // Submit reads null indices as a draw without indices, so passing them on would draw the
    // vertices in order instead of failing.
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
    // An empty draw succeeds and leaves the GL context and the pending batch untouched.
    if (vertexCount == 0 || (indices != nullptr && indexCount == 0))
        return D3D_OK;
    gl::MakeCurrent();
    const VertexLayout* layout = LayoutFor(fvf);
    if (layout == nullptr)
        return DDERR_INVALIDPARAMS;
    // Wrapping and the flat-shading order are worked out per triangle; lines go straight to Emit
    // whatever those states say.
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
    // Marked before Merge, since a merged draw reaches GL only at a later flush while the target
    // already counts as changed.
    target_->MarkDrawn();
    if (Merge(mode, layout, vertices, vertexCount, indices, indexCount)) {
        CountDraw();
        return D3D_OK;
    }
    // Comes after Merge, which flushes a batch this draw cannot join: Prepare sets GL up for this
    // draw, and the waiting ones need the state they were gathered with.
    if (!Prepare(layout))
        return DDERR_GENERIC;
    GLint first = 0;
    // The size is multiplied as size_t so that a large count cannot overflow 32 bits. The
    // vertices' place in the ring comes back in first, and both kinds of draw below start from it.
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

HRESULT Device::SubmitTriangles(D3DPRIMITIVETYPE type, const VertexLayout& layout,
                                const uint8_t* vertices, DWORD vertexCount, const WORD* indices,
                                DWORD indexCount) {
    // A list of 7 entries makes 2 triangles and ignores the last entry; a strip or fan of 7 makes
    // 5. Testing for 3 keeps the unsigned count - 2 from wrapping round.
    const DWORD count = indices != nullptr ? indexCount : vertexCount;
    DWORD triangles = 0;
    if (type == D3DPT_TRIANGLELIST)
        triangles = count / 3;
    else if (count >= 3)
        triangles = count - 2;
    if (triangles == 0)
        return D3D_OK;
    const size_t stride = static_cast<size_t>(layout.stride);
    // Room for every triangle written out in full: 5 triangles with a stride of 32 take 480 bytes.
    scratch_.resize(static_cast<size_t>(triangles) * 3 * stride);
    const TriangleRun run = type == D3DPT_TRIANGLELIST    ? TriangleRun::List
                            : type == D3DPT_TRIANGLESTRIP ? TriangleRun::Strip
                                                          : TriangleRun::Fan;
    // Gives null for an index at or past vertexCount, so nothing is read beyond the vertices
    // passed in.
    auto vertexAt = [&](size_t i) -> const uint8_t* {
        const DWORD v = indices != nullptr ? indices[i] : static_cast<DWORD>(i);
        return v < vertexCount ? vertices + static_cast<size_t>(v) * stride : nullptr;
    };
    // Flat-shaded draws also come here without texture coordinates. A wrap of 0 then keeps the
    // loop below from using the offset of -1.
    const DWORD wrap = layout.texCoordOffset >= 0 ? renderStates_[D3DRENDERSTATE_WRAP0] : 0;
    DWORD written = 0;
    for (DWORD t = 0; t < triangles; ++t) {
        size_t corner[3];
        TriangleCorners(run, t, corner);
        if constexpr (!gl::kFirstVertexProvokes) {
            // The same triangle turned round once: facing kept, first vertex last.
            const size_t firstCorner = corner[0];
            // Corners 4, 5, 6 become 5, 6, 4. Swapping two of them instead would reverse the
            // winding, and with it which side is culled.
            corner[0] = corner[1];
            corner[1] = corner[2];
            corner[2] = firstCorner;
        }
        // The slot follows the triangles kept, not those seen. A triangle with a bad index is
        // dropped whole, and the next one overwrites whatever was copied of it, so the output has
        // no gaps.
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
            // For 0.9, 0.95 and 0.1 the top is 0.95; only 0.1 lies more than 0.5 below it and
            // becomes 1.1, so the triangle spans 0.2 instead of 0.85. A distance of exactly 0.5 is
            // left as it is. The top is not updated, so the order of the corners does not matter.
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
    // The vertices now stand in list order, so the draw goes on as plain triangles without
    // indices, whatever type came in. The count uses written, since dropped triangles leave the
    // end of scratch_ unused.
    return Emit(GL_TRIANGLES, layout, scratch_.data(), written * 3, nullptr, 0);
}

}  // namespace platform
