// A device that passes every call to a real device but can leave out chosen draws,
// so a test renders a part twice from the same state, once whole and once without
// some of its draws, and sees exactly which pixels those draws made.
//
//   test_support::FilteringDevice filter(real.device);
//   filter.skip = [&](const test_support::FilteringDevice& d, DWORD fvf, const void*, DWORD) {
//       return d.clipPlanes == 0x0F;  // leave out what is drawn behind the clip planes
//   };
//   part::RenderPart(&filter);
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d7.h"

namespace test_support {

class FilteringDevice final : public IDirect3DDevice7 {
  public:
    explicit FilteringDevice(IDirect3DDevice7* real) : real_(real) {}

    // Asked before each DrawPrimitive with its vertices; true leaves the draw out.
    std::function<bool(const FilteringDevice&, DWORD fvf, const void* vertices, DWORD count)> skip;

    // What the part has set, as far as the filters need it.
    DWORD clipPlanes = 0;
    IDirectDrawSurface7* texture = nullptr;
    D3DVIEWPORT7 viewport = {0, 0, 640, 480, 0.0f, 1.0f};
    int skipped = 0;
    int drawn = 0;

    HRESULT QueryInterface(REFIID riid, LPVOID* object) override {
        return real_->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT BeginScene() override { return real_->BeginScene(); }
    HRESULT EndScene() override { return real_->EndScene(); }
    HRESULT Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                  DWORD stencil) override {
        return real_->Clear(rectCount, rects, flags, color, z, stencil);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        if (state == D3DRENDERSTATE_CLIPPLANEENABLE)
            clipPlanes = value;
        return real_->SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override {
        return real_->GetRenderState(state, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                 DWORD value) override {
        return real_->SetTextureStageState(stage, state, value);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                 LPDWORD value) override {
        return real_->GetTextureStageState(stage, state, value);
    }
    HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 t) override {
        if (stage == 0)
            texture = t;
        return real_->SetTexture(stage, t);
    }
    HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* t) override {
        return real_->GetTexture(stage, t);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override {
        return real_->SetTransform(state, matrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override {
        return real_->GetTransform(state, matrix);
    }
    HRESULT SetMaterial(LPD3DMATERIAL7 material) override { return real_->SetMaterial(material); }
    HRESULT GetMaterial(LPD3DMATERIAL7 material) override { return real_->GetMaterial(material); }
    HRESULT SetLight(DWORD index, LPD3DLIGHT7 light) override {
        return real_->SetLight(index, light);
    }
    HRESULT GetLight(DWORD index, LPD3DLIGHT7 light) override {
        return real_->GetLight(index, light);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        return real_->LightEnable(index, enable);
    }
    HRESULT SetViewport(LPD3DVIEWPORT7 v) override {
        if (v != nullptr)
            viewport = *v;
        return real_->SetViewport(v);
    }
    HRESULT GetViewport(LPD3DVIEWPORT7 v) override { return real_->GetViewport(v); }
    HRESULT SetClipPlane(DWORD index, D3DVALUE* plane) override {
        return real_->SetClipPlane(index, plane);
    }
    HRESULT GetClipPlane(DWORD index, D3DVALUE* plane) override {
        return real_->GetClipPlane(index, plane);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                          DWORD flags) override {
        if (skip && skip(*this, fvf, vertices, vertexCount)) {
            ++skipped;
            return D3D_OK;
        }
        ++drawn;
        return real_->DrawPrimitive(type, fvf, vertices, vertexCount, flags);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                 DWORD vertexCount, LPWORD indices, DWORD indexCount,
                                 DWORD flags) override {
        return real_->DrawIndexedPrimitive(type, fvf, vertices, vertexCount, indices, indexCount,
                                           flags);
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override {
        return real_->EnumTextureFormats(callback, context);
    }
    HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override { return real_->GetCaps(desc); }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* target) override {
        return real_->GetRenderTarget(target);
    }
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) override {
        return real_->SetRenderTarget(target, flags);
    }

  private:
    IDirect3DDevice7* real_;
};

using SkipDraw = std::function<bool(const FilteringDevice&, DWORD fvf)>;

// One render of a part after its update, whole or without the draws skip picks,
// read back from a cleared black target.
template <typename Real>
std::vector<uint32_t> RenderWithout(Real& real, int (*render)(IDirect3DDevice7*),
                                    const SkipDraw& skip) {
    FilteringDevice filter(real.device);
    if (skip)
        filter.skip = [&](const FilteringDevice& d, DWORD fvf, const void*, DWORD) {
            return skip(d, fvf);
        };
    real.ClearAll(0x00000000);
    render(&filter);
    return real.ReadBackBuffer();
}

}  // namespace test_support
