#include "platform/draw_batch.h"

#include <cstring>

namespace platform {

namespace {

bool Joined(GLenum mode) {
    return mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN;
}

// The triangles a strip or fan is made of, corners in the order GL takes them
// with the first vertex provoking: odd strip triangles swap their last two
// corners, a fan's triangles start at their first rim vertex.
size_t Triangles(GLenum mode, size_t count, uint16_t base, const uint16_t* indices, uint16_t* out) {
    auto at = [&](size_t i) {
        return static_cast<uint16_t>(base + (indices != nullptr ? indices[i] : i));
    };
    size_t n = 0;
    for (size_t t = 0; t + 2 < count; ++t) {
        if (mode == GL_TRIANGLE_STRIP) {
            out[n++] = at(t);
            out[n++] = at(t + 1 + (t & 1));
            out[n++] = at(t + 2 - (t & 1));
        } else {
            out[n++] = at(t + 1);
            out[n++] = at(t + 2);
            out[n++] = at(0);
        }
    }
    return n;
}

}  // namespace

GLenum DrawBatch::ModeOf(GLenum mode) {
    return Joined(mode) ? GL_TRIANGLES : mode;
}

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
    if (!Pending() || ModeOf(mode) != mode_ || fvf != fvf_ || elements != elements_)
        return false;
    if (newMatrix && matrixCount_ == kBatchMatrices)
        return false;
    // A strip or fan of n corners is n - 2 triangles.
    const size_t count = indexCount > 0 ? indexCount : vertexCount;
    const size_t indices = !elements ? 0 : Joined(mode) ? 3 * count : count;
    return vertexCount_ + vertexCount <= kMaxVertices && indexCount_ + indices <= kMaxIndices;
}

void DrawBatch::Begin(GLenum mode, uint32_t fvf, size_t stride, bool elements,
                      const float* worldView) {
    Clear();
    mode_ = ModeOf(mode);
    fvf_ = fvf;
    stride_ = stride;
    elements_ = elements;
    AddMatrix(worldView);
}

void DrawBatch::AddMatrix(const float* worldView) {
    std::memcpy(matrices_[matrixCount_], worldView, sizeof matrices_[0]);
    ++matrixCount_;
}

void DrawBatch::Add(GLenum mode, const uint8_t* vertices, size_t vertexCount,
                    const uint16_t* indices, size_t indexCount) {
    const auto base = static_cast<uint16_t>(vertexCount_);
    std::memcpy(vertices_ + vertexCount_ * stride_, vertices, vertexCount * stride_);
    std::memset(vertexMatrix_ + vertexCount_, matrixCount_ - 1, vertexCount);
    if (Joined(mode)) {
        indexCount_ += Triangles(mode, indices != nullptr ? indexCount : vertexCount, base, indices,
                                 indices_ + indexCount_);
    } else if (elements_) {
        for (size_t i = 0; i < indexCount; ++i)
            indices_[indexCount_++] = static_cast<uint16_t>(base + indices[i]);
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
        rebased_[i] = indices_[i] + first;
    return rebased_;
}

}  // namespace platform
