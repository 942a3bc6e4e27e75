// Small drawing routines several show parts share. They draw on the caller's device
// inside the caller's BeginScene / EndScene and never begin or end a scene.
//
// Screen coordinates are render-target pixels, y down. Colours are 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "platform/d3d7.h"

// Three heap arrays a show part builds for glow geometry. What each array holds
// and which count belongs to which array is the building part's business. The
// arrays come from std::malloc / std::calloc, since FreeVertexSet frees them.
struct VertexSet {
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;  // may stay null
    uint16_t count1 = 0;
    uint16_t count2 = 0;
    uint16_t count3 = 0;
};

// A screen-space quad centred on (x, y), width x height pixels, texture on stage 0,
// added to the target weighted by alpha (0 to 255; higher bits are lost). With
// transposed non-zero the texture is mirrored about its diagonal. Leaves alpha
// blending on (SRCALPHA, ONE), culling off and the texture bound; depth states are
// not touched (the quad lies at depth 0.5).
void DrawOverlay(float x, float y, float width, float height, uint32_t alpha,
                 IDirectDrawSurface7* texture, IDirect3DDevice7* device, int32_t transposed);

// Sphere-map texture coordinates from the normals, turned into view space by the
// device's WORLD x VIEW (not normalised): tu = (ex + 1) / 2, tv = (1 - ey) / 2.
// count must be below 65536. Returns 0.
HRESULT SphereMapUV(D3DVERTEX* vertices, uint32_t count, IDirect3DDevice7* device);

// The colour word of each vertex keeps its red, green and blue and takes alpha
// (0 to 255) as its top byte.
void SetVertexAlpha(D3DLVERTEX* vertices, uint32_t count, uint32_t alpha);
void SetVertexAlpha(D3DTLVERTEX* vertices, uint32_t count, uint32_t alpha);
// The colour word of each vertex becomes colour.
void SetVertexColor(D3DLVERTEX* vertices, uint32_t count, D3DCOLOR colour);
void SetVertexColor(D3DTLVERTEX* vertices, uint32_t count, D3DCOLOR colour);

// The blends the show draws with, as SRCBLEND and DESTBLEND pairs.
struct BlendPreset {
    D3DBLEND source;
    D3DBLEND destination;
};
// Added to the target, weighted by the source's alpha: glows, sprites, overlays.
inline constexpr BlendPreset kBlendAdd{D3DBLEND_SRCALPHA, D3DBLEND_ONE};
// Alpha blending proper: the source over the target by its alpha.
inline constexpr BlendPreset kBlendOver{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
// The target over the source: what the source's alpha leaves of the target.
inline constexpr BlendPreset kBlendUnder{D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA};
// Added at full strength, alpha ignored.
inline constexpr BlendPreset kBlendAddOpaque{D3DBLEND_ONE, D3DBLEND_ONE};
// The target kept as it is: for draws that write only depth or stencil.
inline constexpr BlendPreset kBlendKeepTarget{D3DBLEND_ZERO, D3DBLEND_ONE};
// Sets SRCBLEND, then DESTBLEND; alpha blending itself is switched apart.
void SetBlend(IDirect3DDevice7* device, BlendPreset blend);

// One of the device's transforms (WORLD, VIEW, PROJECTION) from a Matrix4.
void SetTransform(IDirect3DDevice7* device, D3DTRANSFORMSTATETYPE state, const Matrix4& m);

// Stage 0's filters as the show sets them before it draws: linear, then
// anisotropic with a maximum anisotropy of 2 (the order the show has always used).
void SetStageFilters(IDirect3DDevice7* device);

// A full-screen strip (0, H), (0, 0), (W, H), (W, 0) of one colour. The texture
// coordinates run from 0.01 to 0.99, so linear filtering never wraps round to the
// picture's opposite edge.
void BuildScreenQuad(D3DTLVERTEX quad[4], float width, float height, D3DCOLOR colour);

// Moves a screen strip's corners onto a rectangle, in the order every screen
// strip of the show has: (left, bottom), (left, top), (right, bottom),
// (right, top). Colours, depths and texture coordinates stay.
void PlaceScreenStrip(D3DTLVERTEX quad[4], float left, float top, float right, float bottom);

// Frees first, third and second (each when not null) and sets them to null; the
// counts stay. Safe on an empty set and when run twice.
void FreeVertexSet(VertexSet* set);
