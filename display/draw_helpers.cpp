#include "display/draw_helpers.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "math/matrix.h"

namespace {

constexpr D3DVALUE kOverlayDepth = 0.5f;
constexpr D3DVALUE kOverlayRhw = 0.5f;

template <typename Vertex>
void SetAlphaOf(Vertex* vertices, uint32_t count, uint32_t alpha) {
    for (uint32_t i = 0; i < count; ++i)
        vertices[i].color = (alpha << 24) | (vertices[i].color & 0x00FFFFFFu);
}

template <typename Vertex>
void SetColourOf(Vertex* vertices, uint32_t count, D3DCOLOR colour) {
    for (uint32_t i = 0; i < count; ++i)
        vertices[i].color = colour;
}

// The device's matrices in the math library's type (the same 16 floats, in order).
Matrix4 FromDevice(const D3DMATRIX& d) {
    static_assert(sizeof(Matrix4) == sizeof(D3DMATRIX));
    Matrix4 m;
    std::memcpy(m.m, &d, sizeof m.m);
    return m;
}

void FreeAndClear(void** array) {
    if (*array != nullptr) {
        std::free(*array);
        *array = nullptr;
    }
}

}  // namespace

void DrawOverlay(float x, float y, float width, float height, uint32_t alpha,
                 IDirectDrawSurface7* texture, IDirect3DDevice7* device, int32_t transposed) {
    const float hw = width * 0.5f, hh = height * 0.5f;
    const D3DCOLOR colour = (alpha << 24) | 0x00FFFFFFu;
    // Triangle-strip order: top left, top right, bottom left, bottom right.
    const float sx[4] = {x - hw, x + hw, x - hw, x + hw};
    const float sy[4] = {y - hh, y - hh, y + hh, y + hh};
    const float tu[4] = {0, 1, 0, 1};
    const float tv[4] = {0, 0, 1, 1};
    D3DTLVERTEX quad[4];
    for (int i = 0; i < 4; ++i) {
        // Transposed, u runs down the screen and v across.
        const float u = transposed ? tv[i] : tu[i];
        const float v = transposed ? tu[i] : tv[i];
        quad[i] = D3DTLVERTEX(D3DVECTOR{sx[i], sy[i], kOverlayDepth}, kOverlayRhw, colour, 0, u, v);
    }
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    SetBlend(device, kBlendAdd);
    // The quad's weight comes from the vertex alpha, its colour from the texture.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

HRESULT SphereMapUV(D3DVERTEX* vertices, uint32_t count, IDirect3DDevice7* device) {
    assert(count < 65536 && "SphereMapUV takes fewer than 65536 vertices");
    D3DMATRIX world = {}, view = {};
    device->GetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    // World applied first, then view.
    const Matrix4 r = Multiply(FromDevice(world), FromDevice(view));
    for (uint32_t i = 0; i < count; ++i) {
        D3DVERTEX& v = vertices[i];
        // Only the 3 x 3 part turns the normal; the result is not normalised.
        const float ex = v.nx * r.At(1, 1) + v.ny * r.At(2, 1) + v.nz * r.At(3, 1);
        const float ey = v.nx * r.At(1, 2) + v.ny * r.At(2, 2) + v.nz * r.At(3, 2);
        v.tu = (ex + 1.0f) * 0.5f;
        v.tv = (1.0f - ey) * 0.5f;
    }
    return S_OK;
}

void SetVertexAlpha(D3DLVERTEX* vertices, uint32_t count, uint32_t alpha) {
    SetAlphaOf(vertices, count, alpha);
}
void SetVertexAlpha(D3DTLVERTEX* vertices, uint32_t count, uint32_t alpha) {
    SetAlphaOf(vertices, count, alpha);
}
void SetVertexColor(D3DLVERTEX* vertices, uint32_t count, D3DCOLOR colour) {
    SetColourOf(vertices, count, colour);
}
void SetVertexColor(D3DTLVERTEX* vertices, uint32_t count, D3DCOLOR colour) {
    SetColourOf(vertices, count, colour);
}

void FreeVertexSet(VertexSet* set) {
    FreeAndClear(&set->first);
    FreeAndClear(&set->third);
    FreeAndClear(&set->second);
}

void SetStageFilters(IDirect3DDevice7* device) {
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_ANISOTROPIC);
    device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 2);
}

void BuildScreenQuad(D3DTLVERTEX quad[4], float width, float height, D3DCOLOR colour) {
    quad[0] = D3DTLVERTEX(D3DVECTOR{0.0f, height, 0.5f}, 0.5f, colour, 0, 0.01f, 0.99f);
    quad[1] = D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, colour, 0, 0.01f, 0.01f);
    quad[2] = D3DTLVERTEX(D3DVECTOR{width, height, 0.5f}, 0.5f, colour, 0, 0.99f, 0.99f);
    quad[3] = D3DTLVERTEX(D3DVECTOR{width, 0.0f, 0.5f}, 0.5f, colour, 0, 0.99f, 0.01f);
}

void PlaceScreenStrip(D3DTLVERTEX quad[4], float left, float top, float right, float bottom) {
    quad[0].sx = left;
    quad[0].sy = bottom;
    quad[1].sx = left;
    quad[1].sy = top;
    quad[2].sx = right;
    quad[2].sy = bottom;
    quad[3].sx = right;
    quad[3].sy = top;
}

void SetTransform(IDirect3DDevice7* device, D3DTRANSFORMSTATETYPE state, const Matrix4& m) {
    D3DMATRIX d3d = ToD3DMatrix(m);
    device->SetTransform(state, &d3d);
}

void SetBlend(IDirect3DDevice7* device, BlendPreset blend) {
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, blend.source);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, blend.destination);
}
