// Cube frame finale, the last part (241 to 290 s of the show).
//
// A spinning translucent cube inside a frame of scrolling light bars that run
// along its edges far out of the picture, four more cubes pulsing in size, a comet
// trail of flares behind the frame's corners, a rippling textured surface with a
// moving bulge behind them and a foreground picture with its own alpha. It opens
// inside the disc that the tentacles part marks with stencil value 5 in the same
// frames, with a soft black mask over the disc's edge; the mask closes once more
// at 13 s, two captions slide past each other, "the end" fades in and the picture
// fades to black. Driven by PartTime alone; no sync flags.
//
// State (zero at program start, irisOpening 1) is written by LoadPart and
// UpdatePart and read by RenderPart. endVisible and blackVisible stay set once
// reached. The alpha-only mask texture is the part's own; everything else is
// static arrays and registry textures.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "display/draw_helpers.h"
#include "parts/carried_state.h"
#include "parts/finale_internal.h"
#include "parts/show_parts.h"
#include "scene/box_mesh.h"
#include "textures/texture_registry.h"

namespace finale {

namespace {

constexpr const char* kSurfaceTexture = "data\\textures\\boxback.jpg";
constexpr const char* kCubeTexture = "data\\textures\\board.jpg";
constexpr const char* kFlareTexture = "data\\textures\\light3.jpg";
constexpr const char* kBarTexture = "data\\textures\\texturka.bmp";
constexpr const char* kCaption1Texture = "data\\texts\\napis_12.jpg";
constexpr const char* kCaption2Texture = "data\\texts\\napis_13.jpg";
constexpr const char* kEndTexture = "data\\gfx\\theend.jpg";
constexpr const char* kSurfaceAlpha = "data\\textures\\alpha.bmp";
constexpr const char* kForegroundTexture = "data\\textures\\fg_Cube.jpg";
constexpr const char* kForegroundAlpha = "data\\textures\\fg_Cube_alpha.bmp";
constexpr const char* kMaskAlpha = "data\\textures\\circle_a.bmp";

constexpr float kQuarterTurn = 1.57075f;

PartState State;

void SetWorld(IDirect3DDevice7* device, Matrix4 m) {
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, m);
}

void SetQuadColour(D3DTLVERTEX* quad, D3DCOLOR colour) {
    for (int i = 0; i < 4; ++i)
        quad[i].color = colour;
}

// The mask square centred on the screen centre with half-size p.
void PlaceIrisQuad(float p) {
    PlaceScreenStrip(State.irisQuad, 320.0f - p, 240.0f - p, 320.0f + p, 240.0f + p);
}

void BuildQuads(IDirect3DDevice7* device) {
    State.glowQuad[0] = D3DLVERTEX(D3DVECTOR{-3.0f, 3.0f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 0.0f);
    State.glowQuad[1] = D3DLVERTEX(D3DVECTOR{3.0f, 3.0f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 0.0f);
    State.glowQuad[2] = D3DLVERTEX(D3DVECTOR{-3.0f, -3.0f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 1.0f);
    State.glowQuad[3] = D3DLVERTEX(D3DVECTOR{3.0f, -3.0f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 1.0f);

    constexpr float c = 2.3f;
    State.flareCorners[0] = Vector3(-c, c, -c);
    State.flareCorners[1] = Vector3(c, c, -c);
    State.flareCorners[2] = Vector3(c, c, c);
    State.flareCorners[3] = Vector3(-c, c, c);
    State.flareCorners[4] = Vector3(-c, -c, -c);
    State.flareCorners[5] = Vector3(c, -c, -c);
    State.flareCorners[6] = Vector3(c, -c, c);
    State.flareCorners[7] = Vector3(-c, -c, c);

    D3DVIEWPORT7 viewport = {};
    device->GetViewport(&viewport);
    const auto w = static_cast<float>(viewport.dwWidth);
    const auto h = static_cast<float>(viewport.dwHeight);
    BuildScreenQuad(State.screenQuad, w, h, 0xFFFFFFFF);
    std::copy(State.screenQuad, State.screenQuad + 4, State.irisQuad);
    std::copy(State.screenQuad, State.screenQuad + 4, State.endQuad);
    std::copy(State.screenQuad, State.screenQuad + 4, State.blackQuad);
}

void SetCubeMaterial(IDirect3DDevice7* device, float ambient) {
    D3DMATERIAL7 material = {};
    material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.25f};
    material.ambient = D3DCOLORVALUE{ambient, ambient, ambient, 0.0f};
    device->SetMaterial(&material);
}

void DrawSurface(IDirect3DDevice7* device) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, State.gridVertices,
                                 kGridVertexCount, State.gridIndices, kGridIndexCount, 0);
}

}  // namespace

// ---------------------------------------------------------------- geometry

void CopyBar(D3DLVERTEX* bars, int index, float xOffset) {
    for (int v = 0; v < 6; ++v) {
        bars[6 * index + v] = bars[v];
        bars[6 * index + v].x += xOffset;
    }
}

void BuildCubeFrame(D3DVERTEX* cube, D3DLVERTEX* bars, Matrix4* edges) {
    BuildBoxMesh(cube, 2.0f, Vector3(0.0f));

    constexpr D3DCOLOR kBarColour = 0x7FFFFFFF;
    bars[0] = D3DLVERTEX(D3DVECTOR{-2.0f, 0.25f, 0.0f}, kBarColour, 0, 0.0f, 0.0f);
    bars[1] = D3DLVERTEX(D3DVECTOR{2.0f, 0.25f, 0.0f}, kBarColour, 0, 1.0f, 0.0f);
    bars[2] = D3DLVERTEX(D3DVECTOR{2.0f, -0.25f, 0.0f}, kBarColour, 0, 1.0f, 1.0f);
    bars[3] = D3DLVERTEX(D3DVECTOR{2.0f, -0.25f, 0.0f}, kBarColour, 0, 1.0f, 1.0f);
    bars[4] = D3DLVERTEX(D3DVECTOR{-2.0f, -0.25f, 0.0f}, kBarColour, 0, 0.0f, 1.0f);
    bars[5] = D3DLVERTEX(D3DVECTOR{-2.0f, 0.25f, 0.0f}, kBarColour, 0, 0.0f, 0.0f);
    for (int k = 0; k <= 10; ++k) {
        CopyBar(bars, k + 1, -4.0f * static_cast<float>(k + 1));
        CopyBar(bars, k + 12, 4.0f * static_cast<float>(k + 1));
    }

    const Matrix4 ry = RotationMatrix(kQuarterTurn, 0.0f, 0.0f);
    const Matrix4 rz = RotationMatrix(0.0f, 0.0f, kQuarterTurn);
    edges[0] = TranslationMatrix(0.0f, 2.25f, 2.0f);
    edges[1] = TranslationMatrix(0.0f, 2.25f, -2.0f);
    edges[2] = TranslationMatrix(0.0f, -2.25f, 2.0f);
    edges[3] = TranslationMatrix(0.0f, -2.25f, -2.0f);
    edges[4] = Multiply(ry, TranslationMatrix(2.0f, 2.25f, 0.0f));
    edges[5] = Multiply(ry, TranslationMatrix(-2.0f, 2.25f, 0.0f));
    edges[6] = Multiply(ry, TranslationMatrix(2.0f, -2.25f, 0.0f));
    edges[7] = Multiply(ry, TranslationMatrix(-2.0f, -2.25f, 0.0f));
    edges[8] = Multiply(rz, TranslationMatrix(-2.25f, 0.0f, 2.0f));
    edges[9] = Multiply(rz, TranslationMatrix(2.25f, 0.0f, 2.0f));
    edges[10] = Multiply(rz, TranslationMatrix(-2.25f, 0.0f, -2.0f));
    edges[11] = Multiply(rz, TranslationMatrix(2.25f, 0.0f, -2.0f));
}

void BuildGrid(int columns, int rows, D3DLVERTEX* vertices, uint16_t* indices,
               const D3DLVERTEX* corners) {
    const D3DLVERTEX& c0 = corners[0];
    const D3DLVERTEX& c1 = corners[1];
    const D3DLVERTEX& c2 = corners[2];
    const D3DLVERTEX& c3 = corners[3];
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const float a = static_cast<float>(j) / static_cast<float>(columns);
            const float b = 1.0f - a;
            const float e = static_cast<float>(i) / static_cast<float>(rows);
            const float d = 1.0f - e;
            auto blend = [&](float v0, float v1, float v2, float v3) {
                return d * (b * v0 + a * v1) + e * (b * v2 + a * v3);
            };
            D3DLVERTEX& v = vertices[i * (columns + 1) + j];
            v = D3DLVERTEX(D3DVECTOR{blend(c0.x, c1.x, c2.x, c3.x), blend(c0.y, c1.y, c2.y, c3.y),
                                     blend(c0.z, c1.z, c2.z, c3.z)},
                           c0.color, 0, blend(c0.tu, c1.tu, c2.tu, c3.tu),
                           blend(c0.tv, c1.tv, c2.tv, c3.tv));
        }
    uint16_t* out = indices;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const int n = j + i * (columns + 1);
            *out++ = static_cast<uint16_t>(n);
            *out++ = static_cast<uint16_t>(n + 1);
            *out++ = static_cast<uint16_t>(n + columns + 1);
            *out++ = static_cast<uint16_t>(n + columns + 1);
            *out++ = static_cast<uint16_t>(n + 1);
            *out++ = static_cast<uint16_t>(n + columns + 2);
        }
}

namespace test {
const PartState& State() {
    return finale::State;
}
void ResetLayers() {
    finale::State.endVisible = 0;
    finale::State.blackVisible = 0;
}
}  // namespace test

// ---------------------------------------------------------------- the part

int LoadPart(IDirect3DDevice7* device) {
    for (const char* path : {kSurfaceTexture, kCubeTexture, kFlareTexture, kBarTexture,
                             kCaption1Texture, kCaption2Texture, kEndTexture})
        LoadTexture(path, device, kTextureFlags);
    IDirectDrawSurface7* surface = FindTexture(kSurfaceTexture);
    if (surface != nullptr)
        LoadAlphaMap(kSurfaceAlpha, &surface, device, 0);
    LoadTexture(kForegroundTexture, device, kTextureFlags);
    IDirectDrawSurface7* foreground = FindTexture(kForegroundTexture);
    if (foreground != nullptr)
        LoadAlphaMap(kForegroundAlpha, &foreground, device, 0);
    if (State.irisTexture != nullptr) {  // a second load replaces the mask
        State.irisTexture->Release();
        State.irisTexture = nullptr;
    }
    LoadAlphaMap(kMaskAlpha, &State.irisTexture, device, kAlphaOnlyFlags);

    BuildCubeFrame(State.cubeVertices, State.barVertices, State.edgeMatrices);
    D3DLVERTEX corners[4] = {
        D3DLVERTEX(D3DVECTOR{-20.0f, 20.0f, 1.0f}, 0x30FFFFFF, 0, 0.0f, 0.0f),
        D3DLVERTEX(D3DVECTOR{20.0f, 20.0f, 1.0f}, 0x30FFFFFF, 0, 1.0f, 0.0f),
        D3DLVERTEX(D3DVECTOR{-20.0f, -20.0f, 1.0f}, 0x30FFFFFF, 0, 0.0f, 1.0f),
        D3DLVERTEX(D3DVECTOR{20.0f, -20.0f, 1.0f}, 0x30FFFFFF, 0, 1.0f, 1.0f),
    };
    BuildGrid(kGridColumns, kGridRows, State.gridVertices, State.gridIndices, corners);
    BuildQuads(device);
    return 0;
}

namespace {

// The point light, the cube's material, the camera and the ambient the passes
// start from.
void SetFrameStates(IDirect3DDevice7* device) {
    D3DLIGHT7 light = {};
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.dvPosition = D3DVECTOR{10.0f, 0.0f, 40.0f};
    light.dvRange = 40.0f;
    light.dvAttenuation0 = 1.0f;
    light.dvAttenuation1 = 0.02f;
    light.dvAttenuation2 = 0.0002f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    SetCubeMaterial(device, 0.3f);

    SetWorld(device, IdentityMatrix());
    Matrix4 view = TranslationMatrix(0.0f, 0.0f, 10.0f);
    Matrix4 projection = ProjectionMatrix(50.0f, 1.0f, 1000.0f, 0.7f);
    SetTransform(device, D3DTRANSFORMSTATE_VIEW, view);
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION, projection);
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
}

// The cubes pulse and turn one behind the other, the trail a little further
// behind; cube 0 turns alone at half speed.
void TurnCubes(float t) {
    const Matrix4 forward = TranslationMatrix(0.0f, 0.0f, 4.0f);
    for (int i = 0; i < kCubeCount; ++i) {
        const auto fi = static_cast<float>(i);
        const float a = 0.5f * t - 0.01f * fi;
        const double wave =
            (std::cos(static_cast<double>(fi * 3.1415f) * 0.05) + 1.0) * static_cast<double>(t) +
            static_cast<double>(0.05f * fi);
        const auto s = static_cast<float>(std::sin(wave) + 1.5);
        State.cubeMatrices[i] = Multiply(
            Multiply(UniformScalingMatrix(s), RotationMatrix(-1.5f * a, 2.0f * a, -a)), forward);
        const float l = 0.5f * t - 0.05f * fi;
        State.trailMatrices[i] = Multiply(RotationMatrix(-1.5f * l, 2.0f * l, -l), forward);
    }
    State.cubeMatrices[0] = Multiply(RotationMatrix(-0.75f * t, t, -0.5f * t), forward);
}

// The inner vertices take the surface's height; the texture circles round.
void RippleSurface(float t) {
    for (int i = 2; i < kGridRows; ++i)
        for (int j = 2; j < kGridColumns; ++j) {
            D3DLVERTEX& v = State.gridVertices[i * (kGridColumns + 1) + j];
            v.z = SurfaceHeight(v.x, v.y, t);
        }
    const float s = std::sin(t);
    const float c = std::cos(t);
    for (int i = 0; i <= kGridRows; ++i)
        for (int j = 0; j <= kGridColumns; ++j) {
            D3DLVERTEX& v = State.gridVertices[i * (kGridColumns + 1) + j];
            v.tu = 0.05f * static_cast<float>(j) - 0.25f * c;
            v.tv = 0.05f * static_cast<float>(i) - 0.25f * s;
        }
}

// The bars' texture runs along them one width a second.
void ScrollBars(float t) {
    for (int bar = 0; bar < kBarCount; ++bar) {
        D3DLVERTEX* v = State.barVertices + 6 * bar;
        v[0].tu = v[4].tu = v[5].tu = t;
        v[1].tu = v[2].tu = v[3].tu = t + 1.0f;
    }
}

void OpenIris(float t) {
    State.irisOpening = MaskOpening(t) ? 1 : 0;
    if (State.irisOpening)
        PlaceIrisQuad(MaskHalfSize(t));
}

void UpdateCaptions(float t) {
    const Captions captions = CaptionSchedule(t);
    State.captionsVisible = captions.on ? 1 : 0;
    if (captions.on) {
        State.captionShift = captions.shift;
        State.captionAlpha = captions.alpha;
    }
}

// "The end" fades in from 39 s, the black over it from 45 s.
void UpdateEnding(float t) {
    if (t > 39.0f) {
        State.endVisible = 1;
        SetQuadColour(State.endQuad, (EndAlpha(t) << 24) | 0x00FFFFFFu);
    }
    if (t > 45.0f) {
        State.blackVisible = 1;
        SetQuadColour(State.blackQuad, BlackAlpha(t) << 24);
    }
}

void CloseIris(float t) {
    State.irisClosing = MaskClosing(t) ? 1 : 0;
    if (State.irisClosing)
        PlaceIrisQuad(MaskHalfSize(t));
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    SetFrameStates(device);
    TurnCubes(t);
    RippleSurface(t);
    ScrollBars(t);
    OpenIris(t);
    UpdateCaptions(t);
    UpdateEnding(t);
    CloseIris(t);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

// While the iris opens the part draws only inside the tentacles' disc; the
// states every pass starts from, then the scene begins.
void BeginFinaleFrame(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    if (State.irisOpening) {
        // Only where the tentacles part has just written 5: inside its disc.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        SetBlend(device, kBlendKeepTarget);
        device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRENDERSTATE_STENCILREF, 5);
        device->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
    }

    SetWorld(device, IdentityMatrix());
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    SetStageFilters(device);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->BeginScene();
}

void DrawSurfaceBehind(IDirect3DDevice7* device) {
    // The surface, first pass.
    device->SetTexture(0, FindTexture(kSurfaceTexture));
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendUnder);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawSurface(device);
}

void DrawCubes(IDirect3DDevice7* device) {
    device->Clear(1, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);

    // Five lit, additive, quarter-transparent cubes.
    device->SetTexture(0, FindTexture(kCubeTexture));
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    SetBlend(device, kBlendAdd);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (int k = 0; k <= 12; k += 3) {
        SetWorld(device, State.cubeMatrices[k]);
        SetCubeMaterial(device, 1.0f);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.cubeVertices,
                              kBoxVertexCount, 0);
    }
}

void DrawBarFrame(IDirect3DDevice7* device) {
    // The bar frame along the edges of the unscaled cube.
    device->SetTexture(0, FindTexture(kBarTexture));
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    for (const Matrix4& edge : State.edgeMatrices) {
        SetWorld(device, Multiply(edge, State.cubeMatrices[0]));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, State.barVertices, kBarVertices,
                              0);
    }
}

void DrawTrailingFlares(IDirect3DDevice7* device) {
    // Flares trailing behind the frame's corners, shrinking along the trail.
    device->SetTexture(0, FindTexture(kFlareTexture));
    for (int i = 0; i < kCubeCount; ++i) {
        const float size = 0.3f - 0.0125f * static_cast<float>(i);
        for (const Vector3& corner : State.flareCorners) {
            const Vector3 p = TransformPoint(corner, State.trailMatrices[i]);
            SetWorld(device, Multiply(UniformScalingMatrix(size), TranslationMatrix(p)));
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.glowQuad, 4, 0);
        }
    }

    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, FALSE);
    SetWorld(device, IdentityMatrix());
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
}

void DrawSurfaceOver(IDirect3DDevice7* device) {
    // The surface, second pass.
    device->SetTexture(0, FindTexture(kSurfaceTexture));
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendOver);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    DrawSurface(device);
}

void DrawForegroundAndCaptions(IDirect3DDevice7* device) {
    // Foreground.
    SetBlend(device, kBlendUnder);
    device->SetTexture(0, FindTexture(kForegroundTexture));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.screenQuad, 4, 0);

    if (State.captionsVisible) {
        const auto alpha = static_cast<uint32_t>(State.captionAlpha);
        DrawOverlay(200.0f + State.captionShift, 100.0f, 382.0f, 132.0f, alpha,
                    FindTexture(kCaption1Texture), device, 0);
        DrawOverlay(460.0f - State.captionShift, 370.0f, 302.0f, 122.0f, alpha,
                    FindTexture(kCaption2Texture), device, 0);
    }
}

// The iris mask, then the end picture and the black fade over everything.
void DrawIrisAndEnding(IDirect3DDevice7* device) {
    device->Clear(1, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendOver);

    if (State.irisOpening || State.irisClosing) {
        device->SetTexture(0, State.irisTexture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.irisQuad, 4, 0);
    }
    if (State.endVisible) {
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTexture(0, FindTexture(kEndTexture));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.endQuad, 4, 0);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
    if (State.blackVisible) {
        device->SetTexture(0, nullptr);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.blackQuad, 4, 0);
    }
}

void EndFinaleFrame(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    device->EndScene();
}

}  // namespace

int RenderPart(IDirect3DDevice7* device) {
    BeginFinaleFrame(device);
    DrawSurfaceBehind(device);
    DrawCubes(device);
    DrawBarFrame(device);
    DrawTrailingFlares(device);
    DrawSurfaceOver(device);
    DrawForegroundAndCaptions(device);
    DrawIrisAndEnding(device);
    EndFinaleFrame(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    if (State.irisTexture != nullptr) {
        State.irisTexture->Release();
        State.irisTexture = nullptr;
    }
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints.
static_assert(std::is_trivially_copyable_v<PartState>, "the record is copied as bytes");

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
}

}  // namespace finale
