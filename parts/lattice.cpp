// Box lattice, the fifth part (134 to 171 s of the show).
//
// 5 x 5 x 5 textured boxes in a room box under three circling coloured spot
// lights, pulsing outlines, sixty light sprites crawling along random walks through
// the gaps, six camera flights cut with white flashes, a picture-in-picture orbit
// view in the lower right, a sliding caption, and from 34 s a soft black band
// that wipes across and leaves stencil value 1 (300 pixels behind its edge) for
// the tunnel part, which draws through it in the frames the two share. Driven by
// PartTime alone.
//
// The walks are drawn from the show's one random sequence at load; the tentacles
// part loads first and draws before this part does.
//
// Left set for the parts that follow: the projection, the material, ambient white,
// the orbit view when the picture-in-picture ran, W-buffering on, lights 0 to 2
// off, no texture.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "display/draw_helpers.h"
#include "math/matrix.h"
#include "math/random.h"
#include "math/vector.h"
#include "parts/carried_state.h"
#include "parts/lattice_internal.h"
#include "parts/show_parts.h"
#include "scene/box_mesh.h"
#include "textures/texture_registry.h"

namespace lattice {

namespace {

constexpr const char* kBoxTexture = "data\\textures\\cubex.jpg";
constexpr const char* kSpriteTexture = "data\\textures\\light2.jpg";
constexpr const char* kFrameTexture = "data\\textures\\ramka.jpg";
constexpr const char* kCaptionTexture = "data\\texts\\napis_4.jpg";
constexpr const char* kOverlayTexture = "data\\textures\\fg_nCubex.jpg";
constexpr const char* kOverlayAlpha = "data\\textures\\fg_nCubex_alpha.bmp";
constexpr const char* kWipeAlpha = "data\\textures\\move.bmp";

PartState State;

// Signs of the two corners of each outline edge.
struct EdgeSigns {
    float from[3];
    float to[3];
};
constexpr EdgeSigns kOutlineEdges[12] = {
    {{-1, 1, -1}, {1, 1, -1}}, {{-1, 1, 1}, {1, 1, 1}},     {{-1, -1, -1}, {1, -1, -1}},
    {{-1, -1, 1}, {1, -1, 1}}, {{1, -1, 1}, {1, 1, 1}},     {{-1, -1, 1}, {-1, 1, 1}},
    {{1, -1, -1}, {1, 1, -1}}, {{-1, -1, -1}, {-1, 1, -1}}, {{1, 1, -1}, {1, 1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}}, {{1, -1, -1}, {1, -1, 1}},   {{-1, -1, -1}, {-1, -1, 1}},
};

D3DVECTOR ToD3D(const Vector3& v) {
    return D3DVECTOR{v.x, v.y, v.z};
}

void SetQuadColour(D3DTLVERTEX* quad, D3DCOLOR colour) {
    SetVertexColor(quad, 4, colour);
}

D3DLIGHT7 SpotLight(float r, float g, float b) {
    D3DLIGHT7 light;
    std::memset(&light, 0, sizeof light);
    light.dltType = D3DLIGHT_SPOT;
    light.dcvDiffuse = D3DCOLORVALUE{r, g, b, 0.0f};
    light.dvRange = 40.0f;
    light.dvFalloff = 0.2f;
    light.dvAttenuation0 = 1.0f;
    light.dvAttenuation1 = 0.02f;
    light.dvAttenuation2 = 0.0f;
    light.dvTheta = 0.4712385f;
    light.dvPhi = 0.942477f;
    return light;
}

void UpdateFlash(float t) {
    uint32_t a = 0;
    State.flashOn = FlashAt(t, &a) ? 1 : 0;
    if (State.flashOn) {
        State.flashAlpha = a;
        SetQuadColour(State.flashQuad, (a << 24) | 0x00FFFFFF);
    }
}

void PlaceMainCamera(float t) {
    Vector3 eye, target;
    if (MainCameraAt(t, &eye, &target)) {
        State.eye = eye;
        State.target = target;
    }
}

void UpdateHeads(float t) {
    if (t >= 29.0f) {
        for (int n = 0; n < kWalkerCount; ++n)
            State.heads[n] = State.paths[n][kWalkPoints - 1];
        return;
    }
    float whole = std::floor(t);
    if (whole < 0.0f)
        whole = 0.0f;
    const int j = static_cast<int>(whole);
    const float f = t - whole;
    for (int n = 0; n < kWalkerCount; ++n) {
        const Vector3& a = State.paths[n][j];
        const Vector3& b = State.paths[n][j + 1];
        State.heads[n] = Add(a, Scale(f, Subtract(b, a)));
    }
}

void UpdateFrames(float t) {
    const float pipWidth = static_cast<float>(State.pipViewport.dwWidth);
    const float pipHeight = static_cast<float>(State.pipViewport.dwHeight);
    if (t < 2.0f) {
        State.pipOn = 0;
        State.frameWidth = pipWidth + 220.0f - 100.0f * t;
        State.frameHeight = pipHeight + 170.0f - 75.0f * t;
    } else {
        State.pipOn = 1;
        State.frameWidth = pipWidth + 20.0f;
        State.frameHeight = pipHeight + 20.0f;
    }
    if (t < 4.0f) {
        State.zoomOn = 1;
        State.zoomWidth = pipWidth + 220.0f - 100.0f * t;
        State.zoomHeight = pipHeight + 170.0f - 75.0f * t;
    } else {
        State.zoomOn = 0;
    }
}

void UpdateWipe(float t) {
    if (!(t > 34.0f))
        return;
    State.wipeOn = 1;
    const WipeEdges edges = WipeAt(t, State.screenWidth);
    PlaceScreenStrip(State.wipeQuad, edges.left, 0.0f, edges.right, State.screenHeight);
}

void UpdateCaption(float t) {
    const Caption caption = CaptionAt(t);
    if (caption.on) {
        State.captionOn = 1;
        State.captionX = caption.x;
        State.captionAlpha = caption.alpha;
    }
}

// Boxes, room, walker sprites and outlines, seen with the view already set.
void DrawLattice(IDirect3DDevice7* device, const Matrix4& spriteOrientation) {
    device->SetTexture(0, FindTexture(kBoxTexture));
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.boxes, kBoxVertices, 0);

    // The room is seen from inside.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, State.room, 36, 0);

    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetTexture(0, FindTexture(kSpriteTexture));
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAddOpaque);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    for (int n = 0; n < kWalkerCount; ++n) {
        SetTransform(device, D3DTRANSFORMSTATE_WORLD,
                     Multiply(spriteOrientation, TranslationMatrix(State.heads[n])));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, State.sprite, 4, 0);
    }

    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_SORTINDEPENDENT);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_LVERTEX, State.outlines, kOutlineVertices, 0);
}

}  // namespace

// ---------------------------------------------------------------- geometry

void BuildBoxOutline(D3DLVERTEX* out, float halfSize, Vector3 centre) {
    for (int e = 0; e < 12; ++e) {
        const EdgeSigns& edge = kOutlineEdges[e];
        const Vector3 from(centre.x + edge.from[0] * halfSize, centre.y + edge.from[1] * halfSize,
                           centre.z + edge.from[2] * halfSize);
        const Vector3 to(centre.x + edge.to[0] * halfSize, centre.y + edge.to[1] * halfSize,
                         centre.z + edge.to[2] * halfSize);
        out[2 * e] = D3DLVERTEX(ToD3D(from), 0, 0, 0.0f, 0.0f);
        out[2 * e + 1] = D3DLVERTEX(ToD3D(to), 0, 0, 0.0f, 0.0f);
    }
}

Vector3 CellPosition(int32_t x, int32_t y, int32_t z) {
    return Vector3(3.0f * static_cast<float>(x) - 4.5f, 3.0f * static_cast<float>(y) - 4.5f,
                   3.0f * static_cast<float>(z) - 4.5f);
}

int32_t WalkStep(int r) {
    // 1/32767 and a multiplier of 5: the sixth direction comes only from 32767.
    return static_cast<int32_t>(static_cast<float>(r) * 0.00003051851f * 5.0f);
}

void RandomWalk(Vector3* out, int32_t x, int32_t y, int32_t z, int32_t count) {
    if (count < 1)
        return;
    out[0] = CellPosition(x, y, z);
    if (count < 2)
        return;
    int32_t current[3] = {x, y, z};
    int32_t previous[3] = {0, 0, 0};
    bool hasPrevious = false;
    for (int32_t point = 1; point < count; ++point) {
        int32_t candidate[3];
        for (;;) {
            candidate[0] = current[0];
            candidate[1] = current[1];
            candidate[2] = current[2];
            switch (WalkStep(StandardRandom())) {
                case 0:
                    ++candidate[0];
                    break;
                case 1:
                    --candidate[0];
                    break;
                case 2:
                    --candidate[2];
                    break;
                case 3:
                    ++candidate[1];
                    break;
                case 4:
                    --candidate[1];
                    break;
                default:
                    ++candidate[2];
                    break;
            }
            bool inside = true;
            for (int c = 0; c < 3; ++c)
                if (candidate[c] < kLowestCell || candidate[c] > kHighestCell)
                    inside = false;
            const bool back = hasPrevious && candidate[0] == previous[0] &&
                              candidate[1] == previous[1] && candidate[2] == previous[2];
            if (inside && !back)
                break;
        }
        out[point] = CellPosition(candidate[0], candidate[1], candidate[2]);
        for (int c = 0; c < 3; ++c) {
            previous[c] = current[c];
            current[c] = candidate[c];
        }
        hasPrevious = true;
    }
}

namespace test {
const PartState& State() {
    return lattice::State;
}
void ResetState() {
    std::memset(&lattice::State, 0, sizeof lattice::State);
}
}  // namespace test

// ---------------------------------------------------------------- operations

int LoadPart(IDirect3DDevice7* device) {
    LoadAlphaMap(kWipeAlpha, &State.wipeTexture, device, kAlphaOnlyFlags);

    LoadTexture(kBoxTexture, device, kTextureFlags);
    LoadTexture(kSpriteTexture, device, kTextureFlags);
    LoadTexture(kFrameTexture, device, kTextureFlags);
    LoadTexture(kCaptionTexture, device, kTextureFlags);
    LoadTexture(kOverlayTexture, device, kTextureFlags);
    // A picture that failed to load has no registry entry to take the map.
    if (IDirectDrawSurface7* overlay = FindTexture(kOverlayTexture))
        LoadAlphaMap(kOverlayAlpha, &overlay, device, 0);

    for (int i = 0; i < kBoxesPerSide; ++i)
        for (int j = 0; j < kBoxesPerSide; ++j)
            for (int k = 0; k < kBoxesPerSide; ++k) {
                const int box = (i * kBoxesPerSide + j) * kBoxesPerSide + k;
                const Vector3 centre(static_cast<float>(3 * i - 6), static_cast<float>(3 * j - 6),
                                     static_cast<float>(3 * k - 6));
                BuildBoxMesh(&State.boxes[box * 36], 1.0f, centre);
                BuildBoxOutline(&State.outlines[box * kOutlineVertexCount], 1.1f, centre);
            }
    BuildBoxMesh(State.room, 15.0f, Vector3(0.0f));

    for (int n = 0; n < kWalkerCount; ++n)
        RandomWalk(State.paths[n], (2 * n) % 4, n % 4, (3 * n) % 4, kWalkPoints);

    State.sprite[0] = D3DLVERTEX(D3DVECTOR{-0.25f, 0.25f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 0.0f);
    State.sprite[1] = D3DLVERTEX(D3DVECTOR{0.25f, 0.25f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 0.0f);
    State.sprite[2] = D3DLVERTEX(D3DVECTOR{-0.25f, -0.25f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 1.0f);
    State.sprite[3] = D3DLVERTEX(D3DVECTOR{0.25f, -0.25f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 1.0f);

    State.lights[0] = SpotLight(1.0f, 0.0f, 0.0f);
    State.lights[1] = SpotLight(0.0f, 0.0f, 1.0f);
    State.lights[2] = SpotLight(0.0f, 1.0f, 0.0f);
    State.lightBase[0] = Vector3(0.0f, 0.0f, 1.0f);
    State.lightBase[1] = Vector3(-0.86f, 0.0f, -0.5f);
    State.lightBase[2] = Vector3(0.86f, 0.0f, -0.5f);

    D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    device->GetViewport(&viewport);
    const float w = static_cast<float>(viewport.dwWidth);
    const float h = static_cast<float>(viewport.dwHeight);
    State.screenWidth = w;
    State.screenHeight = h;
    BuildScreenQuad(State.overlayQuad, w, h, 0xFFFFFFFF);
    BuildScreenQuad(State.flashQuad, w, h, 0xFFFFFFFF);
    // The band's corners are placed from 34 s on.
    BuildScreenQuad(State.wipeQuad, 0.0f, 0.0f, 0x00000000);

    // The lower-right corner: 0.4 of the screen in from the far edges, 0.3 of it
    // wide and high, truncated. The products keep more than float precision, as the
    // show's own arithmetic always did, so 640 - 640 * 0.4f (0.4f lies just above
    // 0.4) falls just short of 384: (383, 287) on 640 x 480, not (384, 288).
    const double wide = w, high = h;
    State.pipViewport.dwX = static_cast<DWORD>(wide - wide * static_cast<double>(0.4f));
    State.pipViewport.dwY = static_cast<DWORD>(high - high * static_cast<double>(0.4f));
    State.pipViewport.dwWidth = static_cast<DWORD>(wide * static_cast<double>(0.3f));
    State.pipViewport.dwHeight = static_cast<DWORD>(high * static_cast<double>(0.3f));
    State.pipViewport.dvMinZ = 0.0f;
    State.pipViewport.dvMaxZ = 1.0f;
    State.frameCentreX = static_cast<float>(State.pipViewport.dwX) +
                         static_cast<float>(State.pipViewport.dwWidth) * 0.5f;
    State.frameCentreY = static_cast<float>(State.pipViewport.dwY) +
                         static_cast<float>(State.pipViewport.dwHeight) * 0.5f;
    return 0;
}

namespace {

// The outlines breathe between alpha 60 and 120.
void UpdateOutlines(float t) {
    State.outlineAlpha = static_cast<uint32_t>((std::sin(2.0f * t) + 3.0f) * 30.0f);
    SetVertexColor(State.outlines, kOutlineVertices, (State.outlineAlpha << 24) | 0x00FFFFFF);
}

void SetFrameStates(IDirect3DDevice7* device) {
    D3DMATERIAL7 material;
    std::memset(&material, 0, sizeof material);
    material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.25f};
    material.ambient = D3DCOLORVALUE{0.4f, 0.4f, 0.4f, 0.0f};
    device->SetMaterial(&material);

    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    SetTransform(device, D3DTRANSFORMSTATE_PROJECTION,
                 ProjectionMatrix(40.0f, 0.5f, 1000.0f, 0.7f));
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
}

void AimMainCamera(IDirect3DDevice7* device, float t) {
    PlaceMainCamera(t);
    State.mainView = LookAtMatrix(State.eye, State.target, 0.0f);
    State.mainSprite = OrientationMatrix(State.eye, State.target, 0.0f);
    SetTransform(device, D3DTRANSFORMSTATE_VIEW, State.mainView);
}

// The second camera, of the picture in the corner, circles the lattice.
void OrbitSecondCamera(float t) {
    State.orbitEye = TransformPoint(Vector3(0.0f, 0.0f, 14.0f),
                                    RotationMatrix(0.35f * t, -0.15f * t, -0.25f * t));
    State.orbitView = LookAtMatrix(State.orbitEye, Vector3(0.0f), 0.25f * t);
    State.orbitSprite = OrientationMatrix(State.orbitEye, Vector3(0.0f), 0.25f * t);
}

// The three lights shine from the orbiting eye and sweep round.
void SweepLights(IDirect3DDevice7* device, float t) {
    const Matrix4 sweep = RotationMatrix(2.5f * t, -1.5f * t, 2.0f * t);
    for (DWORD n = 0; n < 3; ++n) {
        State.lights[n].dvPosition = ToD3D(State.orbitEye);
        State.lights[n].dvDirection = ToD3D(Normalize(TransformPoint(State.lightBase[n], sweep)));
        device->SetLight(n, &State.lights[n]);
    }
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    UpdateOutlines(t);
    SetFrameStates(device);
    AimMainCamera(device, t);
    OrbitSecondCamera(t);
    UpdateFlash(t);
    SweepLights(device, t);
    UpdateHeads(t);
    UpdateFrames(t);
    UpdateWipe(t);
    UpdateCaption(t);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

// Clears depth and stencil, not colour, and sets the lit, depth-tested states
// the lattice draws in.
void BeginLatticeFrame(IDirect3DDevice7* device) {
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);

    SetTransform(device, D3DTRANSFORMSTATE_WORLD, IdentityMatrix());
    for (DWORD n = 0; n < 3; ++n)
        device->LightEnable(n, TRUE);
    SetStageFilters(device);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->BeginScene();
}

void DrawMainLattice(IDirect3DDevice7* device) {
    DrawLattice(device, State.mainSprite);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
}

void DrawForeground(IDirect3DDevice7* device) {
    // The foreground picture covers where its map is dark.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendUnder);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetTexture(0, FindTexture(kOverlayTexture));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.overlayQuad, 4, 0);
}

// The picture frame, with the zoom's ten fainter frames around it.
void DrawFrames(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    IDirectDrawSurface7* frameTexture = FindTexture(kFrameTexture);
    const float minWidth = static_cast<float>(State.pipViewport.dwWidth) + 20.0f;
    const float minHeight = static_cast<float>(State.pipViewport.dwHeight) + 20.0f;
    if (State.zoomOn) {
        for (int o = 10; o <= 100; o += 10) {
            const float width = std::fmax(State.zoomWidth + static_cast<float>(o), minWidth);
            const float height = std::fmax(State.zoomHeight + static_cast<float>(o), minHeight);
            DrawOverlay(State.frameCentreX, State.frameCentreY, width, height, 20, frameTexture,
                        device, 0);
        }
    }
    DrawOverlay(State.frameCentreX, State.frameCentreY, State.frameWidth, State.frameHeight, 255,
                frameTexture, device, 0);
}

// The orbiting view of the lattice inside the frame; saved is the viewport
// to go back to.
void DrawPictureInPicture(IDirect3DDevice7* device, D3DVIEWPORT7 saved) {
    if (State.pipOn) {
        device->SetViewport(&State.pipViewport);
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        SetTransform(device, D3DTRANSFORMSTATE_VIEW, State.orbitView);
        DrawLattice(device, State.orbitSprite);
        device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
        device->SetViewport(&saved);
    }
}

void DrawCaptionAndFlash(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);

    if (State.captionOn)
        DrawOverlay(State.captionX, 80.0f, 369.0f, 95.0f, static_cast<uint32_t>(State.captionAlpha),
                    FindTexture(kCaptionTexture), device, 0);

    if (State.flashOn) {
        device->SetTexture(0, nullptr);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.flashQuad, 4, 0);
    }
}

void DrawWipe(IDirect3DDevice7* device) {
    if (State.wipeOn) {
        // The black band, soft at its leading edge by the move map.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        SetBlend(device, kBlendOver);
        device->SetTexture(0, State.wipeTexture);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.wipeQuad, 4, 0);

        // The same band 300 pixels further back, invisible, marks stencil 1 for the
        // tunnel part.
        device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
        device->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
        for (int v = 0; v < 4; ++v)
            State.wipeQuad[v].sx -= 300.0f;
        SetBlend(device, kBlendKeepTarget);
        device->SetTexture(0, nullptr);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.wipeQuad, 4, 0);
        device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    }
}

void EndLatticeFrame(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW);
    for (DWORD n = 0; n < 3; ++n)
        device->LightEnable(n, FALSE);
    device->EndScene();
}

}  // namespace

int RenderPart(IDirect3DDevice7* device) {
    D3DVIEWPORT7 saved;
    device->GetViewport(&saved);
    BeginLatticeFrame(device);
    DrawMainLattice(device);
    DrawForeground(device);
    DrawFrames(device);
    DrawPictureInPicture(device, saved);
    DrawCaptionAndFlash(device);
    DrawWipe(device);
    EndLatticeFrame(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    if (State.wipeTexture != nullptr) {
        State.wipeTexture->Release();
        State.wipeTexture = nullptr;
    }
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints.
static_assert(std::is_trivially_copyable_v<PartState>, "the record is copied as bytes");

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
}

}  // namespace lattice
