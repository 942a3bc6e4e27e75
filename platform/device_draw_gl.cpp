// A draw handed to GL: the vertex layouts of each vertex format, the vertices
// and indices streamed through the ring buffers (stream_ring.h), and the
// states, the variant and its uniforms brought up to date first.
//
// Vertices stream through one ring buffer that every draw maps
// unsynchronised; one vertex array per vertex format reads it at offset 0,
// and each draw starts at its own first vertex.
#include <cstdint>

#include "platform/device.h"

namespace platform {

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

}  // namespace platform
