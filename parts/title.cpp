// Title scene, the second part (31 to 46 s of the show).
//
// The keyframe animation of "data\scenes\ov.3ds" seen through "Camera01", drawn
// untextured, lit and added at a low alpha onto black; a white flash that fades
// out, a flickering grey grain over everything, the logo sliding in and the "3"
// growing, and the geometry fading out in the last two seconds. Driven by
// PartTime alone.
//
// State (zero at program start) is written by LoadPart and UpdatePart, read by
// RenderPart. The grain index and its switch time carry over between frames and
// across reloads; the logo and number flags stay set once reached. The material
// set in UpdatePart stays set for RenderPart.
#include <cmath>
#include <type_traits>

#include "display/draw_helpers.h"
#include "parts/carried_state.h"
#include "parts/show_parts.h"
#include "parts/title_internal.h"
#include "scene/scene.h"
#include "textures/texture_registry.h"

namespace title {

namespace {

constexpr const char* kLogoTexture = "data\\textures\\quorvel.jpg";
constexpr const char* kNumberTexture = "data\\textures\\3.jpg";
constexpr const char* kMaskPaths[kMaskCount] = {"data\\textures\\n1.bmp", "data\\textures\\n2.bmp",
                                                "data\\textures\\n3.bmp", "data\\textures\\n4.bmp"};
constexpr const char* kScenePath = "data\\scenes\\ov.3ds";
constexpr const char* kCameraName = "Camera01";

PartState State;

}  // namespace

namespace test {
const PartState& State() {
    return title::State;
}
}  // namespace test

// ---------------------------------------------------------------- the part

int LoadPart(IDirect3DDevice7* device) {
    LoadTexture(kLogoTexture, device, kTextureFlags);
    LoadTexture(kNumberTexture, device, kTextureFlags);
    for (int i = 0; i < kMaskCount; ++i) {
        if (State.maskTextures[i] != nullptr) {  // a second load replaces the masks
            State.maskTextures[i]->Release();
            State.maskTextures[i] = nullptr;
        }
        LoadAlphaMap(kMaskPaths[i], &State.maskTextures[i], device, kAlphaOnlyFlags);
    }

    D3DVIEWPORT7 viewport = {};
    device->GetViewport(&viewport);
    const auto width = static_cast<float>(viewport.dwWidth);
    const auto height = static_cast<float>(viewport.dwHeight);
    BuildScreenQuad(State.flashQuad, width, height, 0xFFFFFFFF);
    BuildScreenQuad(State.maskQuad, width, height, kGrainColour);

    State.titleScene.SetProjection(1.0f, 999999995904.0f, 1.0f);
    const bool loaded = State.titleScene.Load(kScenePath) == 0;
    State.titleScene.SetFlags(kSceneTransformOnCpu);
    State.titleScene.SetDevice(device);
    State.sceneReady = RequireCamera(&State.titleScene, kScenePath, loaded, kCameraName) ? 1 : 0;
    return 0;
}

namespace {

// The grain mask moves on to the next of the four every 65 ms.
void SwitchMask(float t) {
    if (t - State.maskSwitchTime > kMaskPeriod) {
        State.maskSwitchTime = t;
        State.maskIndex = (State.maskIndex + 1) % kMaskCount;
    }
}

void UpdateFlash(float t) {
    const int flash = FlashAlpha(t);
    State.flashVisible = flash >= 0 ? 1 : 0;
    if (State.flashVisible) {
        const D3DCOLOR colour = (static_cast<uint32_t>(flash) << 24) | 0x00FFFFFFu;
        for (D3DTLVERTEX& v : State.flashQuad)
            v.color = colour;
    }
}

// Once shown, the logo and the number stay.
void PlaceLogoAndNumber(float t) {
    if (LogoPlace(t, &State.logoX, &State.logoAlpha))
        State.logoVisible = 1;
    if (NumberPlace(t, &State.numberSize, &State.numberAlpha))
        State.numberVisible = 1;
}

// A white point light at the origin, and the scene's material at its alpha.
void SetLightAndMaterial(IDirect3DDevice7* device, float alpha) {
    D3DLIGHT7 light = {};
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    light.dvPosition = D3DVECTOR{0.0f, 0.0f, 0.0f};
    light.dvRange = static_cast<float>(std::sqrt(3.4028234663852886e38));
    light.dvAttenuation0 = 1.0f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);

    D3DMATERIAL7 material = {};
    material.diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, alpha};
    material.ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    device->SetMaterial(&material);
}

}  // namespace

int UpdatePart(IDirect3DDevice7* device, FrameInfo* frame) {
    const float t = frame->PartTime;
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00808080);
    SwitchMask(t);
    State.titleScene.Animate(SceneFrame(t));
    UpdateFlash(t);
    State.sceneAlpha = SceneAlpha(t);
    PlaceLogoAndNumber(t);
    SetLightAndMaterial(device, State.sceneAlpha);
    return 0;
}

// ---------------------------------------------------------------- passes

namespace {

void BeginTitleFrame(IDirect3DDevice7* device) {
    SetStageFilters(device);

    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendAdd);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
}

// The scene draws itself, outside the part's BeginScene and EndScene.
void DrawTitleScene(IDirect3DDevice7* device) {
    device->SetTexture(0, nullptr);
    if (State.sceneReady)
        State.titleScene.Render();
}

void BeginOverlays(IDirect3DDevice7* device) {
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendOver);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
}

// Grain: grey where the mask's alpha covers, blended normally.
void DrawGrain(IDirect3DDevice7* device) {
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    DWORD colourOp = D3DTOP_MODULATE;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTexture(0, State.maskTextures[State.maskIndex]);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.maskQuad, 4, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    device->SetTexture(0, nullptr);
}

void DrawFlashLogoAndNumber(IDirect3DDevice7* device) {
    SetBlend(device, kBlendAdd);
    if (State.flashVisible)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, State.flashQuad, 4, 0);
    if (State.logoVisible)
        DrawOverlay(State.logoX, kLogoY, kLogoWidth, kLogoHeight,
                    static_cast<uint32_t>(State.logoAlpha), FindTexture(kLogoTexture), device, 0);
    if (State.numberVisible)
        DrawOverlay(kNumberX, kNumberY, State.numberSize, State.numberSize,
                    static_cast<uint32_t>(State.numberAlpha), FindTexture(kNumberTexture), device,
                    0);
}

void EndTitleFrame(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetTexture(0, nullptr);
    device->EndScene();
}

}  // namespace

int RenderPart(IDirect3DDevice7* device) {
    BeginTitleFrame(device);
    DrawTitleScene(device);
    BeginOverlays(device);
    DrawGrain(device);
    DrawFlashLogoAndNumber(device);
    EndTitleFrame(device);
    return 0;
}

int ReleasePart(IDirect3DDevice7* device) {
    (void)device;
    for (IDirectDrawSurface7*& mask : State.maskTextures) {
        if (mask != nullptr) {
            mask->Release();
            mask = nullptr;
        }
    }
    return 0;
}

// Copied aside and back as bytes by the show's checkpoints, though the scene
// (and the particle system) are classes: they are named here as the members
// restored that way on purpose. The scene's
// objects keep no time of their own (each update poses them from the part
// time), so the bytes of its lists, which name the same objects from load to
// release, are all there is to keep of it.

void AddCarriedState(CarriedBlocks* blocks) {
    blocks->push_back({&State, sizeof State});
}

}  // namespace title
