#include "display/display.h"

#include <cstdio>
#include <initializer_list>

#include "display/loading_screen.h"
#include "platform/report.h"

namespace {

// The display objects, each null when not held. The clipper is not kept: the
// primary surface holds it.
struct DisplayObjects {
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirectDrawSurface7* zBuffer = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
};
DisplayObjects gDisplay;

DirectDrawCreateFunction gDirectDrawCreate = DirectDrawCreateEx;
LoadingScreenFunction gLoadingScreen = ShowLoadingScreen;
// The display knows no show part: the driver installs what loads and releases
// them, and without it a set-up loads nothing.
ShowPartsFunction gLoadShowParts = nullptr;
ShowPartsFunction gReleaseShowParts = nullptr;

// log.txt, open only while SetupDisplay runs; closed on every way out of it.
class SetupLog {
  public:
    SetupLog() : file_(std::fopen(kDisplayLogPath, "wt")) {
        if (!file_)
            platform::Report(platform::FileSubject(kDisplayLogPath),
                             "cannot be written; set-up goes on without it");
    }
    ~SetupLog() {
        if (file_)
            std::fclose(file_);
    }
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;

    void Step(const char* message) {
        if (file_) {
            std::fprintf(file_, "-> %s\n", message);
            std::fflush(file_);
        }
    }
    void Close() {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
    }

  private:
    std::FILE* file_;
};

// Forgets each object as it goes, so that a release that fails at the device
// (which then stays held) cannot release the others twice later.
template <typename T>
void ReleaseHeld(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

HRESULT CreateDisplayObjects(HWND window, const GUID& deviceGuid, SetupLog& log) {
    DisplayObjects& d = gDisplay;
    HRESULT hr = gDirectDrawCreate(nullptr, reinterpret_cast<LPVOID*>(&d.directDraw),
                                   IID_IDirectDraw7, nullptr);
    if (FAILED(hr))
        return hr;

    hr = d.directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (FAILED(hr))
        return hr;
    log.Step("Coopreative level set");

    // Not tested: a wrong mode shows as a palettised display below.
    d.directDraw->SetDisplayMode(640, 480, 32, 0, 0);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    desc.dwBackBufferCount = 2;
    hr = d.directDraw->CreateSurface(&desc, &d.primary, nullptr);
    if (FAILED(hr))
        return hr;
    log.Step("Primary surface created");

    DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    hr = d.primary->GetAttachedSurface(&backCaps, &d.backBuffer);
    if (FAILED(hr))
        return hr;
    log.Step("Back buffer created");

    IDirectDrawClipper* clipper = nullptr;
    hr = d.directDraw->CreateClipper(0, &clipper, nullptr);
    if (FAILED(hr))
        return hr;
    log.Step("Cliper created");
    clipper->SetHWnd(0, window);
    d.primary->SetClipper(clipper);
    clipper->Release();

    hr = d.directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&d.direct3D));
    if (FAILED(hr))
        return hr;
    log.Step("Direct3D created");

    DDPIXELFORMAT depthFormat{};
    d.direct3D->EnumZBufferFormats(deviceGuid, ChooseDepthFormat, &depthFormat);
    if (depthFormat.dwSize != sizeof(DDPIXELFORMAT))
        return E_FAIL;
    log.Step("Z-buffer found");

    d.backBuffer->GetSurfaceDesc(&desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = depthFormat;
    desc.ddsCaps.dwCaps = deviceGuid == IID_IDirect3DHALDevice
                              ? DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY
                              : DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    hr = d.directDraw->CreateSurface(&desc, &d.zBuffer, nullptr);
    if (FAILED(hr))
        return hr;
    log.Step("Z-buffer created");

    hr = d.backBuffer->AddAttachedSurface(d.zBuffer);
    if (FAILED(hr))
        return hr;
    log.Step("Z-buffer attached");

    desc.dwSize = sizeof desc;
    d.directDraw->GetDisplayMode(&desc);
    if (desc.ddpfPixelFormat.dwRGBBitCount <= 8)
        return DDERR_INVALIDMODE;

    hr = d.direct3D->CreateDevice(deviceGuid, d.backBuffer, &d.device);
    if (FAILED(hr))
        return hr;
    log.Step("Device created");

    d.backBuffer->GetSurfaceDesc(&desc);
    D3DVIEWPORT7 viewport{0, 0, desc.dwWidth, desc.dwHeight, 0.0f, 1.0f};
    hr = d.device->SetViewport(&viewport);
    if (FAILED(hr))
        return hr;
    log.Step("Viewport created");
    return D3D_OK;
}

}  // namespace

HRESULT SetupDisplay(HWND window, const GUID& deviceGuid) {
    {
        SetupLog log;
        HRESULT hr = CreateDisplayObjects(window, deviceGuid, log);
        if (FAILED(hr))
            return hr;  // what was made stays held until the next ReleaseDisplay
    }
    gLoadingScreen(gDisplay.device, gDisplay.primary);
    if (gLoadShowParts)
        gLoadShowParts(gDisplay.device);
    return D3D_OK;
}

HRESULT ReleaseDisplay() {
    if (gReleaseShowParts)
        gReleaseShowParts(gDisplay.device);
    ReleaseHeld(gDisplay.zBuffer);
    ReleaseHeld(gDisplay.direct3D);
    ReleaseHeld(gDisplay.backBuffer);
    ReleaseHeld(gDisplay.primary);
    ReleaseHeld(gDisplay.directDraw);
    if (gDisplay.device && gDisplay.device->Release() != 0)
        return E_FAIL;  // still referenced: the device stays held
    gDisplay = DisplayObjects{};
    return D3D_OK;
}

HRESULT ChooseDepthFormat(DDPIXELFORMAT* format, void* context) {
    if ((format->dwFlags & DDPF_ZBUFFER) && format->dwStencilBitMask != 0) {
        *static_cast<DDPIXELFORMAT*>(context) = *format;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

HRESULT FlipFrame() {
    if (!gDisplay.primary)
        return E_FAIL;
    return gDisplay.primary->Flip(nullptr, 0);
}

HRESULT RestoreSurfaces() {
    for (IDirectDrawSurface7* surface : {gDisplay.primary, gDisplay.backBuffer, gDisplay.zBuffer})
        if (surface && FAILED(surface->IsLost()))
            surface->Restore();
    return D3D_OK;
}

IDirect3DDevice7* DisplayDevice() {
    return gDisplay.device;
}

IDirectDrawSurface7* DisplayBackBuffer() {
    return gDisplay.backBuffer;
}

void SetDirectDrawCreate(DirectDrawCreateFunction create) {
    gDirectDrawCreate = create ? create : DirectDrawCreateEx;
}

void SetLoadingScreen(LoadingScreenFunction show) {
    gLoadingScreen = show ? show : ShowLoadingScreen;
}

void SetShowParts(ShowPartsFunction load, ShowPartsFunction release) {
    gLoadShowParts = load;
    gReleaseShowParts = release;
}
