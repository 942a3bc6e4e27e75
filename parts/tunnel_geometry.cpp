// The tunnel flight's geometry: the band ring the camera flies through, the
// profiles and the cross-section's morph, and the ball's beam of stacked discs.
#include <cmath>
#include <cstdlib>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "parts/tunnel_internal.h"
#include "scene/o3d_mesh.h"

namespace tunnel {

// ---------------------------------------------------------------- path and bands

int BuildTunnelIndices(uint16_t* indices, int bandCount, int pointsPerRing) {
    int n = 0;
    // Each band owns two rows and shares none with its neighbour: slot 4 ends at tu 1.0 where slot
    // 5 starts again at 0, which one shared row could not hold.
    const int rowPair = 2 * pointsPerRing;
    const int last = pointsPerRing - 1;
    for (int s = 0; s < bandCount - 1; ++s) {
        for (int j = 0; j < last; ++j) {
            const int a = rowPair * s + j;
            const int tri[6] = {a, a + pointsPerRing + 1, a + 1,
                                a, a + pointsPerRing,     a + pointsPerRing + 1};
            for (int v : tri)
                indices[n++] = static_cast<uint16_t>(v);
        }
        const int b = rowPair * s;
        // With 48 points, band 0 closes with (47, 48, 0) and (47, 95, 48), so the ring needs no
        // duplicate seam vertex.
        const int tri[6] = {b + last, b + pointsPerRing, b,
                            b + last, b + rowPair - 1,   b + pointsPerRing};
        for (int v : tri)
            indices[n++] = static_cast<uint16_t>(v);
    }
    return n;
}

void BuildTunnelBands(D3DVERTEX* tunnel, const D3DVERTEX* profile, int pointsPerRing, float z0,
                      int bandCount, int firstSlot, float bandLength) {
    float z = z0;
    for (int b = 0; b < bandCount; ++b) {
        const int s = firstSlot + b;
        // The texture spans five slots: slot 7 gives 7 % 5 = 2, so tu runs from 0.4 to 0.6. It
        // depends on the slot alone, so a rebuilt slot keeps its strip.
        const float u0 = static_cast<float>(s % 5) * 0.2f;
        D3DVERTEX* nearRow = tunnel + 2 * s * pointsPerRing;
        D3DVERTEX* farRow = nearRow + pointsPerRing;
        for (int i = 0; i < pointsPerRing; ++i) {
            // The whole vertex is copied first; depth and tu must be set afterwards or the copy
            // would overwrite them.
            nearRow[i] = profile[i];
            nearRow[i].z = z;
            nearRow[i].tu = u0;
            farRow[i] = profile[i];
            farRow[i].z = z + bandLength;
            farRow[i].tu = u0 + 0.2f;
        }
        z += bandLength;
    }
}

void FitTunnelRows(D3DVERTEX* tunnel, const D3DVERTEX* shape, int bandCount, int pointsPerRing) {
    for (int row = 0; row < 2 * bandCount; ++row) {
        D3DVERTEX* v = tunnel + row * pointsPerRing;
        // The depth must already be in the row, so BuildTunnelBands runs first. Since x and y are
        // set afresh rather than added to, repeated calls do not drift, and rows at equal depth
        // get the same centre, which keeps adjoining bands joined.
        const float c = v[0].z;
        const float x = PathX(c);
        const float y = PathY(c);
        for (int i = 0; i < pointsPerRing; ++i) {
            v[i].x = x + shape[i].x;
            v[i].y = y + shape[i].y;
        }
    }
}

int BandSlot(float z) {
    // The factor is 1/45: z = 700 gives 15.55, floor 15, slot 1. The remainder keeps its sign, so
    // z must not be negative.
    return static_cast<int>(std::floor(z * 0.022222223f)) % kDrawnBands;
}

bool AdvanceBands(D3DVERTEX* tunnel, const D3DVERTEX* profile0, float z, BandRing* ring) {
    const int k = BandSlot(z);
    if (k == ring->slot)
        return false;
    // The first rebuild comes when the camera leaves slot 0: that band moves to 630, where slot 13
    // ends. One call moves one band, so the camera must not skip a slot between calls. The new
    // rows carry the bare profile's x and y until FitTunnelRows places them.
    BuildTunnelBands(tunnel, profile0, kRingPoints, ring->nextBandZ, 1, ring->slot, kBandLength);
    ring->nextBandZ += kBandLength;
    ring->slot = static_cast<uint16_t>(k);
    return true;
}

bool TakeProfile(const O3DMesh& mesh, D3DVERTEX* out) {
    if (mesh.vertices == nullptr || mesh.vertexCount < static_cast<uint32_t>(kRingPoints))
        return false;
    Vector3 sum(0.0f);
    for (int i = 0; i < kRingPoints; ++i) {
        out[i] = mesh.vertices[i];
        // Both coordinates are read from the mesh, because out[i].x is already overwritten when z
        // is set.
        out[i].x = mesh.vertices[i].z;
        out[i].z = mesh.vertices[i].x;
        sum = Add(sum, Vector3(out[i].x, out[i].y, out[i].z));
    }
    // The factor is 1/48, matching kRingPoints; the two must change together.
    const Vector3 mean = Scale(sum, 0.020833334f);
    for (int i = 0; i < kRingPoints; ++i) {
        out[i].x -= mean.x;
        out[i].y -= mean.y;
        out[i].z -= mean.z;
    }
    return true;
}

void MorphShape(const D3DVERTEX* from, const D3DVERTEX* to, float f, D3DVERTEX* shape) {
    for (int i = 0; i < kRingPoints; ++i) {
        shape[i] = LerpVertex(from[i], to[i], f);
        // The stretch is applied to the blend only, so the source profiles stay unscaled for the
        // next morph.
        shape[i].x *= 1.65f;
        shape[i].y *= 1.15f;
    }
}

// ---------------------------------------------------------------- beam

bool AllocateBeam(VertexSet* beam, int n) {
    // Arrays already present are kept, so a repeated call must use the same n. After a failure,
    // those that were obtained stay in the set and a later call fills only the gaps.
    if (beam->first == nullptr)
        beam->first = std::calloc(static_cast<size_t>(2 * n), sizeof(D3DLVERTEX));
    if (beam->second == nullptr)
        beam->second = std::calloc(static_cast<size_t>(kBeamLayers * n), sizeof(D3DLVERTEX));
    if (beam->third == nullptr)
        beam->third = std::calloc(static_cast<size_t>(6 * n), sizeof(uint16_t));
    beam->count1 = 0;
    beam->count2 = 0;
    beam->count3 = 0;
    return beam->first != nullptr && beam->second != nullptr && beam->third != nullptr;
}

void BuildBeam(const Vector3* ring, int n, const Vector3& apex, VertexSet* beam, float length,
               D3DCOLOR colour) {
    auto* first = static_cast<D3DLVERTEX*>(beam->first);
    auto* second = static_cast<D3DLVERTEX*>(beam->second);
    auto* third = static_cast<uint16_t*>(beam->third);
    // The counts do not pair with the arrays by number: count1 is the cone's vertices, count2 the
    // indices in third, and count3 the points of one disc in second.
    beam->count1 = static_cast<uint16_t>(2 * n);
    beam->count2 = static_cast<uint16_t>(6 * n);
    beam->count3 = static_cast<uint16_t>(n);
    for (int i = 0; i < n; ++i) {
        const Vector3 p = ring[i];
        // The direction runs from the apex through the ring point, so the cone and its discs widen
        // with distance.
        const Vector3 d = Normalize(Subtract(p, apex));
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const Vector3 end = Add(p, Scale(length, d));
        first[i] = D3DLVERTEX(D3DVECTOR{p.x, p.y, p.z}, colour | 0x80000000u, 0, u, 1.0f);
        first[n + i] = D3DLVERTEX(D3DVECTOR{end.x, end.y, end.z}, colour, 0, u, 0.0f);
        second[i] = D3DLVERTEX(D3DVECTOR{p.x, p.y, p.z}, colour | 0xFF000000u, 0, u, 1.0f);
        // Discs lie a hundredth of the length apart: with length 200, layer 25 sits 50 units out
        // with tv 0.75. Their alpha is at least 5 of 255, so the glow builds up from many faint
        // layers, while disc 0 is opaque.
        for (int layer = 1; layer < kBeamLayers; ++layer) {
            const Vector3 q = Add(p, Scale(static_cast<float>(layer) * length * 0.01f, d));
            second[n * layer + i] = D3DLVERTEX(D3DVECTOR{q.x, q.y, q.z}, colour | 0x05000000u, 0, u,
                                               static_cast<float>(100 - layer) * 0.01f);
        }
    }
    int k = 0;
    for (int i = 0; i < n - 1; ++i) {
        const int tri[6] = {i, i + 1, i + n, i + 1, i + n + 1, i + n};
        for (int v : tri)
            third[k++] = static_cast<uint16_t>(v);
    }
    // The last side joins point n - 1 to point 0; for n = 10 this is (9, 0, 19) and (0, 10, 19).
    const int closing[6] = {n - 1, 0, 2 * n - 1, 0, n, 2 * n - 1};
    for (int v : closing)
        third[k++] = static_cast<uint16_t>(v);
}

void DrawBeam(VertexSet* beam, IDirectDrawSurface7* texture, IDirect3DDevice7* device) {
    if (texture != nullptr)
        device->SetTexture(0, texture);
    // The cone is an open shell, so both faces of its wall are drawn.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, beam->first, beam->count1,
                                 static_cast<LPWORD>(beam->third), beam->count2, 0);
    // These are fixed values, not the caller's earlier states, and the texture is unbound so that
    // the discs draw untextured.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTexture(0, nullptr);
    auto* layers = static_cast<D3DLVERTEX*>(beam->second);
    // count3 serves as both the stride between discs and the fan's size; each fan uses its disc's
    // point 0 as the hub.
    for (int layer = 0; layer < kBeamLayers; ++layer)
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_LVERTEX, layers + beam->count3 * layer,
                              beam->count3, 0);
}

}  // namespace tunnel
