/*
 * Decides whether a draw can be merged and copies those that can into shared vertex, index and
 * matrix arrays. Accepts, the two Inside tests and Joins only answer questions; Begin, AddMatrix
 * and Add change the batch without checking room, so the questions come first. Begin empties the
 * batch and stores its first matrix, AddMatrix makes a further one current, and Add ties its
 * vertices to the latest. WidenedVertices and RebasedIndices build upload forms in buffers of
 * their own, which their next call overwrites.
 */
#include "platform/draw_batch.h"

#include <cmath>
#include <cstring>

#include "platform/triangle_corners.h"

namespace platform {

namespace {

bool Joined(GLenum mode) {
    return mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN;
}

// The triangles a strip or fan is made of (triangle_corners.h).
size_t Triangles(GLenum mode, size_t count, uint16_t base, const uint16_t* indices, uint16_t* out) {
    auto at = [&](size_t i) {
        return static_cast<uint16_t>(base + (indices != nullptr ? indices[i] : i));
    };
    const TriangleRun run = mode == GL_TRIANGLE_STRIP ? TriangleRun::Strip : TriangleRun::Fan;
    size_t n = 0;
    // Adding 2 to t, not taking 2 from count, keeps counts of 0 to 2 from wrapping: they give no
    // triangle. Five corners give t = 0 to 2, so nine indices.
    for (size_t t = 0; t + 2 < count; ++t) {
        size_t corner[3];
        TriangleCorners(run, t, corner);
        for (size_t c : corner)
            out[n++] = at(c);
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

// With null indices, indexCount has to be 0, since the index loop goes by the count alone.
bool DrawBatch::Accepts(GLenum mode, size_t stride, size_t vertexCount, const uint16_t* indices,
                        size_t indexCount) {
    if (mode != GL_TRIANGLES && !Joined(mode))
        return false;
    if (stride > kMaxStride || vertexCount > kMaxDrawVertices || indexCount > kMaxDrawVertices)
        return false;
    // A list's spare corners draw nothing alone; joined, they would start the
    // next draw's triangles.
    if (mode == GL_TRIANGLES && (indices != nullptr ? indexCount : vertexCount) % 3 != 0)
        return false;
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

bool DrawBatch::InsideClipVolume(const float* worldView, const float* projection,
                                 const uint8_t* vertices, size_t count, size_t stride) {
    // Far more than the rounding of two products, relative to what they sum.
    constexpr float kMargin = 1e-4f;
    for (size_t v = 0; v < count; ++v) {
        float p[4] = {0, 0, 0, 1};
        // The copy allows any alignment. Only x, y and z are read; adding row 12 of the matrix
        // below stands for a w of 1.
        std::memcpy(p, vertices + v * stride, 3 * sizeof(float));
        float eye[4], clip[4];
        for (int c = 0; c < 4; ++c)
            eye[c] = p[0] * worldView[c] + p[1] * worldView[4 + c] + p[2] * worldView[8 + c] +
                     worldView[12 + c];
        for (int c = 0; c < 4; ++c)
            clip[c] = eye[0] * projection[c] + eye[1] * projection[4 + c] +
                      eye[2] * projection[8 + c] + eye[3] * projection[12 + c];
        const float w = clip[3];
        const float e =
            kMargin * (std::fabs(clip[0]) + std::fabs(clip[1]) + std::fabs(clip[2]) + w);
        // Each test is a negated "inside", so a NaN fails it and the draw is refused. For clip
        // (0.9, 0, 0.5) and w = 1, e is 0.00024, and x may reach 0.99976.
        if (!(w > 0.0f) || !(std::fabs(clip[0]) <= w - e) || !(std::fabs(clip[1]) <= w - e) ||
            !(clip[2] >= e) || !(clip[2] <= w - e))
            return false;
    }
    return true;
}

bool DrawBatch::InsideViewport(const float* area, const uint8_t* vertices, size_t count,
                               size_t stride) {
    for (size_t v = 0; v < count; ++v) {
        float p[4];
        std::memcpy(p, vertices + v * stride, sizeof p);
        // Depth 0 and 1 lie exactly on the planes, which GL keeps.
        if (!(p[0] >= area[0] + 1.0f && p[0] <= area[2] - 1.0f && p[1] >= area[1] + 1.0f &&
              p[1] <= area[3] - 1.0f && p[2] >= 0.0f && p[2] <= 1.0f && p[3] > 0.0f))
            return false;
    }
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
    // An upper bound for strips and fans: four corners reserve 12 indices, though Add writes 6.
    const size_t indices = !elements ? 0 : Joined(mode) ? 3 * count : count;
    return vertexCount_ + vertexCount <= kMaxVertices && indexCount_ + indices <= kMaxIndices;
}

void DrawBatch::Begin(GLenum mode, uint32_t fvf, size_t stride, bool elements,
                      const float* worldView) {
    // Clear goes first, because AddMatrix writes to the slot that matrixCount_ names.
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
    // Taken before vertexCount_ grows. After a four-vertex draw the base is 4, so the next draw's
    // index 0 becomes 4; kMaxVertices keeps the sums within 16 bits.
    const auto base = static_cast<uint16_t>(vertexCount_);
    std::memcpy(vertices_ + vertexCount_ * stride_, vertices, vertexCount * stride_);
    // One byte per vertex, so memset can fill in the current matrix's index. It needs a matrix
    // stored beforehand.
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

// Resets the counts only; mode, format and array contents stay until Begin and Add overwrite them.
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
        // Copied bytewise, as a stride need not leave out aligned. With a stride of 24, vertex 1
        // starts at byte 28 and its matrix index at byte 52.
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
