#include "display/loading_screen.h"

#include "display/draw_helpers.h"
#include "textures/texture_registry.h"

namespace {

constexpr const char* kLoadingPicture = "data\\gfx\\loading.jpg";
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFFu;
// One presentation per buffer of the triple-buffered flipping chain.
constexpr int kChainBuffers = 3;

}  // namespace

void ShowLoadingScreen(IDirect3DDevice7* device, IDirectDrawSurface7* primary) {
    IDirectDrawSurface7* picture = nullptr;
    if (FAILED(LoadTextureSurface(kLoadingPicture, &picture, device, kTextureFlags, 0)))
        picture = nullptr;  // drawn untextured, nothing to release

    D3DVIEWPORT7 viewport = {};
    device->GetViewport(&viewport);
    const float w = static_cast<float>(viewport.dwWidth);
    const float h = static_cast<float>(viewport.dwHeight);
    // Triangle strip: bottom left, top left, bottom right, top right.
    D3DTLVERTEX quad[4] = {
        D3DTLVERTEX(D3DVECTOR{0, h, 0.5f}, 0.5f, kOpaqueWhite, 0, 0, 1),
        D3DTLVERTEX(D3DVECTOR{0, 0, 0.5f}, 0.5f, kOpaqueWhite, 0, 0, 0),
        D3DTLVERTEX(D3DVECTOR{w, h, 0.5f}, 0.5f, kOpaqueWhite, 0, 1, 1),
        D3DTLVERTEX(D3DVECTOR{w, 0, 0.5f}, 0.5f, kOpaqueWhite, 0, 1, 0),
    };

    // Linear first, then anisotropic: the show parts find the latter in force.
    SetStageFilters(device);
    device->SetTexture(0, picture);

    // The picture covers the whole viewport, so only depth and stencil are cleared.
    for (int i = 0; i < kChainBuffers; ++i) {
        device->Clear(1, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        device->BeginScene();
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_WAIT);
        device->EndScene();
        if (primary != nullptr)
            primary->Flip(nullptr, 0);
    }

    device->SetTexture(0, nullptr);
    if (picture != nullptr)
        picture->Release();
}
