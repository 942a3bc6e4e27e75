// The device's side of merged draws (draw_batch.h): a draw is kept pending
// and the following ones join it while only the world matrix and the
// vertices change. Every other Set* that changes a value, Clear, a new render
// target, EndScene and every surface operation flush it first, so while a
// batch is pending GL's state is the one its first draw set up.
#include <cstring>

#include "platform/device.h"
#include "platform/frame_measure.h"
#include "platform/program_cache.h"

namespace platform {

namespace {

bool gMerging = true;
Device* gPending = nullptr;
uint64_t gGlDraws = 0;

bool Transformed(DWORD fvf) {
    return (fvf & 0x00E) == D3DFVF_XYZ;
}

}  // namespace

void FlushPendingDraws() {
    if (gPending != nullptr)
        gPending->FlushBatch();
}

void SetDrawMerging(bool on) {
    FlushPendingDraws();
    gMerging = on;
}

uint64_t GlDrawCount() {
    return gGlDraws;
}

void CountGlDraw() {
    ++gGlDraws;
}

bool Device::SurelyUnclipped(const VertexLayout& layout, const uint8_t* vertices,
                             DWORD vertexCount) {
    const auto stride = static_cast<size_t>(layout.stride);
    if (!Transformed(layout.fvf)) {
        const float area[4] = {static_cast<float>(viewport_.dwX), static_cast<float>(viewport_.dwY),
                               static_cast<float>(viewport_.dwX + viewport_.dwWidth),
                               static_cast<float>(viewport_.dwY + viewport_.dwHeight)};
        return DrawBatch::InsideViewport(area, vertices, vertexCount, stride);
    }
    if (renderStates_[D3DRENDERSTATE_CLIPPLANEENABLE] != 0)
        return false;
    if (dirty_ & kDirtyWorldView) {
        ComputeWorldView();
        dirty_ &= ~kDirtyWorldView;
    }
    return DrawBatch::InsideClipVolume(worldView_, &projection_._11, vertices, vertexCount, stride);
}

bool Device::Merge(GLenum mode, const VertexLayout& layout, const uint8_t* vertices,
                   DWORD vertexCount, const WORD* indices, DWORD indexCount) {
    const bool elements = DrawBatch::NeedsElements(mode, indices != nullptr);
    const DWORD ownIndices = indices != nullptr ? indexCount : 0;
    // A draw GL clips goes to GL alone: llvmpipe sends every triangle of a
    // draw that has one to clip through its clipper, a slower path, so one
    // such draw would take its whole batch there. The pictures come out the
    // same either way (across the near and far planes and past the guard
    // band, flat and in perspective, blended and under an equal-depth pass).
    if (!gMerging ||
        !DrawBatch::Accepts(mode, static_cast<size_t>(layout.stride), vertexCount, indices,
                            ownIndices) ||
        !SurelyUnclipped(layout, vertices, vertexCount)) {
        FlushBatch();
        return false;
    }
    if (batch_.Pending() && batch_.Mode() == DrawBatch::ModeOf(mode) &&
        batch_.Fvf() == layout.fvf) {
        const bool newMatrix = Transformed(layout.fvf) &&
                               std::memcmp(worldView_, batch_.LastMatrix(), sizeof worldView_) != 0;
        // The normal matrix would have to follow each draw: lit draws with
        // normals keep their own.
        if (!(newMatrix && program_->normalMatrix >= 0) &&
            batch_.Joins(mode, layout.fvf, elements, vertexCount, ownIndices, newMatrix)) {
            if (newMatrix)
                batch_.AddMatrix(worldView_);
            batch_.Add(mode, vertices, vertexCount, indices, ownIndices);
            return true;
        }
    }
    FlushBatch();
    if (gPending != nullptr)
        gPending->FlushBatch();
    if (!Prepare(layout))
        return false;
    batch_.Begin(mode, layout.fvf, static_cast<size_t>(layout.stride), elements, worldView_);
    batch_.Add(mode, vertices, vertexCount, indices, ownIndices);
    gPending = this;
    return true;
}

bool Device::UseBatchedProgram() {
    ShaderProgram* plain = program_;
    ProgramKey key = key_;
    VertexVariant v = UnpackVertex(key.vertex);
    v.batched = true;
    key.vertex = PackKey(v, UnpackFragment(key.fragment)).vertex;
    ShaderProgram* batched = FindProgram(key);
    if (batched == nullptr || batched->worldViews < 0)
        return false;
    gl::Cache().UseProgram(batched->program);
    program_ = batched;
    UploadUniforms();
    program_ = plain;
    glUniformMatrix4fv(batched->worldViews, batch_.MatrixCount(), GL_FALSE, batch_.Matrices());
    return true;
}

void Device::FlushBatch() {
    if (!batch_.Pending())
        return;
    if (gPending == this)
        gPending = nullptr;
    gl::MakeCurrent();
    const bool widened = batch_.MatrixCount() > 1;
    const VertexLayout* layout = LayoutFor(batch_.Fvf(), widened);
    if (layout != nullptr && (!widened || UseBatchedProgram())) {
        gl::Cache().BindVertexArray(layout->vertexArray);
        DrawGathered(*layout);
    }
    // The plain program is current again at the next draw's Prepare.
    if (widened)
        gl::Cache().UseProgram(program_->program);
    batch_.Clear();
}

void Device::DrawGathered(const VertexLayout& layout) {
    const uint8_t* vertices = layout.matrixIndex ? batch_.WidenedVertices() : batch_.Vertices();
    GLint first = 0;
    if (!StreamVertices(vertices, batch_.VertexCount() * static_cast<size_t>(layout.stride),
                        layout.stride, &first))
        return;
    const auto count =
        static_cast<GLsizei>(batch_.Elements() ? batch_.IndexCount() : batch_.VertexCount());
    if (!batch_.Elements()) {
        glDrawArrays(batch_.Mode(), first, count);
    } else {
        if constexpr (gl::kBaseVertexDraws) {
            const GLintptr offset = StreamIndices(batch_.Indices(), batch_.IndexCount());
            if (offset >= 0)
                gl::DrawElementsBaseVertex(batch_.Mode(), count, offset, first);
        } else {
            const size_t offset =
                indexRing_.Write(batch_.RebasedIndices(static_cast<uint32_t>(first)),
                                 batch_.IndexCount() * sizeof(uint32_t), sizeof(uint32_t));
            if (offset != SIZE_MAX)
                glDrawElements(batch_.Mode(), count, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(offset));
        }
    }
    CountGlDraw();
    pacing_.AfterDraw(batch_.Work());
}

}  // namespace platform
