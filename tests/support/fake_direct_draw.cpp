#include "tests/support/fake_direct_draw.h"

#include <cstring>

namespace {

FakeWorld gWorld;

std::string Hex(DWORD v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

void Record(const std::string& call) {
    gWorld.calls.push_back(call);
}

// The configured failure for this call, else ok.
HRESULT Result(const std::string& call, HRESULT ok = D3D_OK) {
    return gWorld.failCall == call ? gWorld.failWith : ok;
}

template <typename Base>
class Counted : public Base {
  public:
    explicit Counted(std::string name) : name_(std::move(name)) { ++gWorld.live; }
    ~Counted() override { --gWorld.live; }
    HRESULT QueryInterface(REFIID, LPVOID* object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        Record(name_ + ".Release");
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    std::string name_;
    ULONG refs_ = 1;
};

class FakeClipper final : public Counted<IDirectDrawClipper> {
  public:
    FakeClipper() : Counted("Clipper") {}
    HRESULT SetHWnd(DWORD flags, HWND) override {
        Record("Clipper.SetHWnd " + Hex(flags));
        return D3D_OK;
    }
};

class FakeSurface final : public Counted<IDirectDrawSurface7> {
  public:
    explicit FakeSurface(std::string name) : Counted(std::move(name)) {}
    ~FakeSurface() override {
        for (IUnknown* held : held_)
            held->Release();
    }
    void Hold(IUnknown* object) { held_.push_back(object); }
    IDirectDrawSurface7* back = nullptr;  // the primary's attached back buffer
    DDPIXELFORMAT format{};

    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* attached) override {
        Record(name_ + ".GetAttachedSurface " + Hex(caps->dwCaps));
        HRESULT hr = Result(name_ + ".GetAttachedSurface");
        if (FAILED(hr) || !back)
            return FAILED(hr) ? hr : DDERR_NOTFOUND;
        back->AddRef();
        *attached = back;
        return D3D_OK;
    }
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) override {
        Record(name_ + ".AddAttachedSurface");
        HRESULT hr = Result(name_ + ".AddAttachedSurface");
        if (SUCCEEDED(hr)) {
            attached->AddRef();
            Hold(attached);
        }
        return hr;
    }
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
        Record(name_ + ".SetClipper");
        clipper->AddRef();
        Hold(clipper);
        return D3D_OK;
    }
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override {
        Record(name_ + ".GetSurfaceDesc");
        std::memset(desc, 0, sizeof *desc);
        desc->dwSize = sizeof *desc;
        desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc->dwWidth = 640;
        desc->dwHeight = 480;
        desc->ddpfPixelFormat = format;
        return D3D_OK;
    }
    HRESULT GetPixelFormat(LPDDPIXELFORMAT out) override {
        *out = format;
        return D3D_OK;
    }
    HRESULT GetDDInterface(LPVOID*) override { return E_FAIL; }
    HRESULT Lock(LPRECT, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE) override {
        Record(name_ + ".Lock " + Hex(flags));
        if (gWorld.backBufferPixels.size() != 640u * 480u)
            return E_FAIL;
        GetSurfaceDesc(desc);
        desc->lPitch = 640 * 4;
        desc->lpSurface = gWorld.backBufferPixels.data();
        return D3D_OK;
    }
    HRESULT Unlock(LPRECT) override {
        Record(name_ + ".Unlock");
        return D3D_OK;
    }
    HRESULT Blt(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDBLTFX) override { return E_FAIL; }
    HRESULT Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) override {
        Record(name_ + ".Flip " + (target ? "surface" : "null") + " " + Hex(flags));
        return Result(name_ + ".Flip");
    }
    HRESULT IsLost() override { return gWorld.lost ? DDERR_SURFACELOST : DD_OK; }
    HRESULT Restore() override {
        Record(name_ + ".Restore");
        return D3D_OK;
    }

  private:
    std::vector<IUnknown*> held_;
};

class FakeDevice final : public Counted<IDirect3DDevice7> {
  public:
    explicit FakeDevice(IDirectDrawSurface7* target) : Counted("Device"), target_(target) {
        target_->AddRef();
        refs_ += gWorld.deviceExtraRefs;
    }
    ~FakeDevice() override { target_->Release(); }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, LPD3DRECT, DWORD, D3DCOLOR, D3DVALUE, DWORD) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, LPDWORD v) override {
        *v = 0;
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, LPDWORD v) override {
        *v = 0;
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD, LPDIRECTDRAWSURFACE7) override { return D3D_OK; }
    HRESULT GetTexture(DWORD, LPDIRECTDRAWSURFACE7* t) override {
        *t = nullptr;
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override { return D3D_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, LPD3DMATRIX) override { return D3D_OK; }
    HRESULT SetMaterial(LPD3DMATERIAL7) override { return D3D_OK; }
    HRESULT GetMaterial(LPD3DMATERIAL7) override { return D3D_OK; }
    HRESULT SetLight(DWORD, LPD3DLIGHT7) override { return D3D_OK; }
    HRESULT GetLight(DWORD, LPD3DLIGHT7) override { return D3D_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT SetViewport(LPD3DVIEWPORT7 v) override {
        char text[128];
        std::snprintf(text, sizeof text, "Device.SetViewport %u %u %u %u %g %g", v->dwX, v->dwY,
                      v->dwWidth, v->dwHeight, v->dvMinZ, v->dvMaxZ);
        Record(text);
        return Result("Device.SetViewport");
    }
    HRESULT GetViewport(LPD3DVIEWPORT7) override { return D3D_OK; }
    HRESULT SetClipPlane(DWORD, D3DVALUE*) override { return D3D_OK; }
    HRESULT GetClipPlane(DWORD, D3DVALUE*) override { return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, DWORD) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, LPWORD, DWORD,
                                 DWORD) override {
        return D3D_OK;
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override { return D3D_OK; }
    HRESULT GetCaps(LPD3DDEVICEDESC7 desc) override {
        *desc = D3DDEVICEDESC7{1, 1, 4096, 4096};
        return D3D_OK;
    }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* t) override {
        target_->AddRef();
        *t = target_;
        return D3D_OK;
    }
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7, DWORD) override { return D3D_OK; }

  private:
    IDirectDrawSurface7* target_;
};

bool SameGuid(const GUID& a, const GUID& b) {
    return a == b;
}

class FakeDirect3D final : public Counted<IDirect3D7> {
  public:
    FakeDirect3D() : Counted("Direct3D") {}
    HRESULT EnumZBufferFormats(REFCLSID guid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                               LPVOID context) override {
        Record(std::string("Direct3D.EnumZBufferFormats ") +
               (SameGuid(guid, IID_IDirect3DHALDevice) ? "HAL" : "other"));
        for (DDPIXELFORMAT format : gWorld.zFormats)
            if (callback(&format, context) == D3DENUMRET_CANCEL)
                break;
        return D3D_OK;
    }
    HRESULT CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE7 target,
                         LPDIRECT3DDEVICE7* device) override {
        Record(std::string("Direct3D.CreateDevice ") +
               (SameGuid(guid, IID_IDirect3DHALDevice) ? "HAL" : "other"));
        HRESULT hr = Result("Direct3D.CreateDevice");
        if (FAILED(hr))
            return hr;
        *device = new FakeDevice(target);
        return D3D_OK;
    }
};

class FakeDirectDraw final : public Counted<IDirectDraw7> {
  public:
    FakeDirectDraw() : Counted("DirectDraw") {}
    HRESULT QueryInterface(REFIID iid, LPVOID* object) override {
        Record("DirectDraw.QueryInterface " +
               std::string(SameGuid(iid, IID_IDirect3D7) ? "IID_IDirect3D7" : "other"));
        HRESULT hr = Result("DirectDraw.QueryInterface");
        if (FAILED(hr) || !SameGuid(iid, IID_IDirect3D7)) {
            *object = nullptr;
            return FAILED(hr) ? hr : E_NOINTERFACE;
        }
        *object = static_cast<IDirect3D7*>(new FakeDirect3D);
        return D3D_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        Record("DirectDraw.SetCooperativeLevel " + Hex(flags));
        return Result("DirectDraw.SetCooperativeLevel");
    }
    HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bpp, DWORD rate, DWORD flags) override {
        Record("DirectDraw.SetDisplayMode " + std::to_string(w) + " " + std::to_string(h) + " " +
               std::to_string(bpp) + " " + std::to_string(rate) + " " + std::to_string(flags));
        return D3D_OK;
    }
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override {
        Record("DirectDraw.GetDisplayMode " + std::to_string(desc->dwSize));
        desc->ddpfPixelFormat.dwRGBBitCount = gWorld.displayBits;
        return D3D_OK;
    }
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                          IUnknown*) override {
        std::string call = "DirectDraw.CreateSurface flags=" + Hex(desc->dwFlags) +
                           " caps=" + Hex(desc->ddsCaps.dwCaps);
        if (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)
            call += " backBuffers=" + std::to_string(desc->dwBackBufferCount);
        if (desc->ddsCaps.dwCaps & DDSCAPS_ZBUFFER)
            call += " size=" + std::to_string(desc->dwWidth) + "x" +
                    std::to_string(desc->dwHeight) +
                    " depth=" + std::to_string(desc->ddpfPixelFormat.dwZBufferBitDepth) +
                    " stencil=" + Hex(desc->ddpfPixelFormat.dwStencilBitMask);
        Record(call);
        bool primary = desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE;
        HRESULT hr =
            Result(primary ? "DirectDraw.CreateSurface primary" : "DirectDraw.CreateSurface z");
        if (FAILED(hr))
            return hr;
        if (primary) {
            auto* front = new FakeSurface("Primary");
            auto* back = new FakeSurface("BackBuffer");
            back->format.dwSize = sizeof(DDPIXELFORMAT);
            back->format.dwRGBBitCount = 32;
            back->format.dwRBitMask = 0x00FF0000;
            back->format.dwGBitMask = 0x0000FF00;
            back->format.dwBBitMask = 0x000000FF;
            front->back = back;
            front->Hold(back);
            *surface = front;
        } else {
            *surface = new FakeSurface("ZBuffer");
        }
        return D3D_OK;
    }
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown*) override {
        Record("DirectDraw.CreateClipper " + Hex(flags));
        HRESULT hr = Result("DirectDraw.CreateClipper");
        if (FAILED(hr))
            return hr;
        *clipper = new FakeClipper;
        return D3D_OK;
    }
};

}  // namespace

FakeWorld& World() {
    return gWorld;
}

void ResetFakeWorld() {
    int live = gWorld.live;
    gWorld = FakeWorld{};
    gWorld.live = live;  // objects still alive keep counting
    gWorld.zFormats = {DepthFormat(16, 0), DepthFormat(24, 0xFF), DepthFormat(32, 0)};
}

DDPIXELFORMAT DepthFormat(DWORD depthBits, DWORD stencilMask) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_ZBUFFER | (stencilMask ? DDPF_STENCILBUFFER : 0u);
    f.dwZBufferBitDepth = depthBits + (stencilMask ? 8 : 0);
    f.dwStencilBitDepth = stencilMask ? 8 : 0;
    f.dwZBitMask = depthBits == 32 ? 0xFFFFFFFFu : ((1u << depthBits) - 1) << (stencilMask ? 8 : 0);
    f.dwStencilBitMask = stencilMask;
    return f;
}

HRESULT FakeDirectDrawCreate(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer) {
    Record(std::string("DirectDrawCreateEx ") + (guid ? "guid" : "null") + " " +
           (SameGuid(iid, IID_IDirectDraw7) ? "IID_IDirectDraw7" : "other") + " " +
           (outer ? "outer" : "null"));
    HRESULT hr = Result("DirectDrawCreateEx");
    if (FAILED(hr))
        return hr;
    *directDraw = static_cast<IDirectDraw7*>(new FakeDirectDraw);
    return D3D_OK;
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : gWorld.calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}
