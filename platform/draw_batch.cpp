#include "platform/draw_batch.h"

#include <cstring>

namespace platform {

namespace {

bool Joined(GLenum mode) {
    return mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_LINE_STRIP;
}

}  // namespace

bool DrawBatch::NeedsElements(GLenum mode, bool indexed) {
    return indexed || Joined(mode);
}

bool DrawBatch::Accepts(size_t stride, size_t vertexCount, const uint16_t* indices,
                        size_t indexCount) {
    if (stride > kMaxStride || vertexCount > kMaxDrawVertices || indexCount > kMaxDrawVertices)
        return false;
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

bool DrawBatch::Joins(GLenum mode, uint32_t fvf, bool elements, size_t vertexCount,
                      size_t indexCount, bool newMatrix) const {
    if (!Pending() || mode != mode_ || fvf != fvf_ || elements != elements_)
        return false;
    if (newMatrix && matrixCount_ == kBatchMatrices)
        return false;
    // A joined draw takes a restart index and, without its own indices, one
    // index per vertex.
    const size_t indices = !elements ? 0 : indexCount > 0 ? indexCount + 1 : vertexCount + 1;
    return vertexCount_ + vertexCount <= kMaxVertices && indexCount_ + indices <= kMaxIndices;
}

void DrawBatch::Begin(GLenum mode, uint32_t fvf, size_t stride, bool elements,
                      const float* worldView) {
    Clear();
    mode_ = mode;
    fvf_ = fvf;
    stride_ = stride;
    elements_ = elements;
    AddMatrix(worldView);
}

void DrawBatch::AddMatrix(const float* worldView) {
    std::memcpy(matrices_[matrixCount_], worldView, sizeof matrices_[0]);
    ++matrixCount_;
}

void DrawBatch::Add(const uint8_t* vertices, size_t vertexCount, const uint16_t* indices,
                    size_t indexCount) {
    const auto base = static_cast<uint16_t>(vertexCount_);
    std::memcpy(vertices_ + vertexCount_ * stride_, vertices, vertexCount * stride_);
    std::memset(vertexMatrix_ + vertexCount_, matrixCount_ - 1, vertexCount);
    if (elements_) {
        if (Joined(mode_) && draws_ > 0)
            indices_[indexCount_++] = gl::kRestartIndex;
        if (indices != nullptr)
            for (size_t i = 0; i < indexCount; ++i)
                indices_[indexCount_++] = static_cast<uint16_t>(base + indices[i]);
        else
            for (size_t i = 0; i < vertexCount; ++i)
                indices_[indexCount_++] = static_cast<uint16_t>(base + i);
    }
    vertexCount_ += vertexCount;
    work_ += indices != nullptr ? indexCount : vertexCount;
    ++draws_;
}

void DrawBatch::Clear() {
    draws_ = 0;
    vertexCount_ = indexCount_ = work_ = 0;
    matrixCount_ = 0;
}

const uint8_t* DrawBatch::WidenedVertices() {
    uint8_t* out = widened_;
    for (size_t v = 0; v < vertexCount_; ++v) {
        std::memcpy(out, vertices_ + v * stride_, stride_);
        const auto matrix = static_cast<float>(vertexMatrix_[v]);
        std::memcpy(out + stride_, &matrix, sizeof matrix);
        out += stride_ + sizeof matrix;
    }
    return widened_;
}

const uint32_t* DrawBatch::RebasedIndices(uint32_t first) {
    for (size_t i = 0; i < indexCount_; ++i)
        rebased_[i] = indices_[i] == gl::kRestartIndex ? 0xFFFFFFFFu : indices_[i] + first;
    return rebased_;
}

}  // namespace platform
