// Draws gathered into one GL draw. On a software rasteriser each GL draw costs
// the submitting thread its validation, vertex set-up and a flush of the
// constants more than its few vertices do: the show's particles, sprites and
// flares are hundreds of four-vertex strips a frame, each under its own world
// matrix. The device keeps a draw pending and appends the following ones while
// nothing but the world matrix and the vertices changes; every other change,
// and anything that reads or writes what was drawn, hands the pending draws to
// GL first (FlushPendingDraws).
//
// Strips and fans become the triangles GL makes of them, corners in the
// order it takes them, so a batch is one list and every triangle keeps its
// vertices in their order. Each vertex carries the index of its draw's world
// x view matrix, which a batched shader variant takes from a uniform array:
// the same product the draw alone computes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gl_api.h"
#include "platform/shaders.h"

namespace platform {

class DrawBatch {
  public:
    // 16-bit indices count from the batch's first vertex.
    static constexpr size_t kMaxVertices = 8192;
    static constexpr size_t kMaxIndices = 24576;
    // A draw larger than this goes to GL alone: its own set-up is small
    // beside its vertices, which merging would copy once more and test
    // against the clip volume on the processor.
    static constexpr size_t kMaxDrawVertices = 64;
    // The largest flexible vertex: XYZRHW, normal, reserved, two colours,
    // eight coordinate pairs.
    static constexpr size_t kMaxStride = 104;

    bool Pending() const { return draws_ > 0; }
    unsigned Draws() const { return draws_; }
    // The vertices or indices the draws gave, as each alone would count.
    size_t Work() const { return work_; }
    GLenum Mode() const { return mode_; }
    uint32_t Fvf() const { return fvf_; }
    bool Elements() const { return elements_; }
    size_t VertexCount() const { return vertexCount_; }
    size_t IndexCount() const { return indexCount_; }
    int MatrixCount() const { return matrixCount_; }
    const float* Matrices() const { return &matrices_[0][0]; }
    const float* LastMatrix() const { return matrices_[matrixCount_ - 1]; }
    const uint8_t* Vertices() const { return vertices_; }
    const uint16_t* Indices() const { return indices_; }

    // The primitive a draw of this mode joins a batch as: strips and fans as
    // triangle lists.
    static GLenum ModeOf(GLenum mode);
    // Strips and fans are drawn through indices; lists only when they come
    // with their own.
    static bool NeedsElements(GLenum mode, bool indexed);
    // Whether a draw can be gathered at all: triangles (a list of whole ones),
    // small enough, and its indices name only its own vertices.
    static bool Accepts(GLenum mode, size_t stride, size_t vertexCount, const uint16_t* indices,
                        size_t indexCount);
    // Whether every vertex lies inside the clip volume (Direct3D's row
    // vectors, z from 0 to w) by a margin that no rounding crosses.
    static bool InsideClipVolume(const float* worldView, const float* projection,
                                 const uint8_t* vertices, size_t count, size_t stride);
    // The same for pre-transformed vertices: inside area (x0, y0, x1, y1)
    // with depth from 0 to 1.
    static bool InsideViewport(const float* area, const uint8_t* vertices, size_t count,
                               size_t stride);

    // Whether a draw of this kind and size still joins the pending ones
    // (newMatrix: under a world x view of its own).
    bool Joins(GLenum mode, uint32_t fvf, bool elements, size_t vertexCount, size_t indexCount,
               bool newMatrix) const;
    // Starts gathering with the world x view the first draw is drawn with.
    void Begin(GLenum mode, uint32_t fvf, size_t stride, bool elements, const float* worldView);
    void AddMatrix(const float* worldView);
    // Appends one draw of the given mode under the last matrix; indices may
    // be null.
    void Add(GLenum mode, const uint8_t* vertices, size_t vertexCount, const uint16_t* indices,
             size_t indexCount);
    void Clear();

    // The vertices, each followed by its matrix index as a float: stride + 4
    // bytes apart.
    const uint8_t* WidenedVertices();
    // The indices moved by first as 32-bit words (GL ES, which draws without
    // a base vertex).
    const uint32_t* RebasedIndices(uint32_t first);

  private:
    GLenum mode_ = 0;
    uint32_t fvf_ = 0;
    size_t stride_ = 0;
    bool elements_ = false;
    unsigned draws_ = 0;
    size_t vertexCount_ = 0, indexCount_ = 0, work_ = 0;
    int matrixCount_ = 0;
    float matrices_[kBatchMatrices][16] = {};
    uint8_t vertexMatrix_[kMaxVertices] = {};
    uint8_t vertices_[kMaxVertices * kMaxStride] = {};
    uint8_t widened_[kMaxVertices * (kMaxStride + 4)] = {};
    uint16_t indices_[kMaxIndices] = {};
    uint32_t rebased_[kMaxIndices] = {};
};

// Hands whatever draws a device holds pending to GL: before anything reads
// or changes what they draw into or from (surfaces, queries, the end of a
// frame). At most one device holds draws pending.
void FlushPendingDraws();

}  // namespace platform
