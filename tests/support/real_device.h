// A real Direct3D 7 device for tests: the platform's OpenGL device on whatever GL
// the machine has (Mesa's llvmpipe in CI), set up the way the display set-up does
// it: a window, DirectDraw at 640 x 480 x 32, a primary surface with two back
// buffers, a Z-buffer with stencil attached to the back buffer, the HAL device on
// the back buffer and a full-screen viewport. Pixels are read back by locking the
// back buffer.
//
//   RealDevice d;
//   ASSERT_TRUE(d.ok()) << d.failure();
//   d.device->BeginScene(); ... d.device->EndScene();
//   uint32_t p = d.ReadPixel(10, 20);  // 0x00RRGGBB-style word of the back buffer
//
// RealDevice({.scale = 2}) draws at twice the show's size inside; pixels are
// read in device pixels then.
//
// Header-only; every test executable that links the platform can use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d7.h"
#include "platform/options.h"
#include "platform/win32.h"

namespace test_support {

// How the platform draws: device pixels per show pixel and samples per pixel
// of the back buffer (the show's coordinates stay 640 x 480).
struct Drawing {
    int scale = 1;
    int samples = 0;
    // A drawing size in device pixels in place of scale (0 x 0: scale's).
    int width = 0;
    int height = 0;
};

class RealDevice {
  public:
    static constexpr DWORD kWidth = 640;
    static constexpr DWORD kHeight = 480;

    // Without a Z-buffer behind the screen, for code that must cope with one missing.
    enum class Depth { Attached, None };

    explicit RealDevice(Depth depth = Depth::Attached, Drawing drawing = {}) : drawing_(drawing) {
        failure_ = SetUp(depth);
    }
    explicit RealDevice(Drawing drawing) : RealDevice(Depth::Attached, drawing) {}
    ~RealDevice() { TearDown(); }
    RealDevice(const RealDevice&) = delete;
    RealDevice& operator=(const RealDevice&) = delete;

    bool ok() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // The back buffer's size in device pixels.
    int Width() const {
        return drawing_.width > 0 ? drawing_.width : static_cast<int>(kWidth) * drawing_.scale;
    }
    int Height() const {
        return drawing_.height > 0 ? drawing_.height : static_cast<int>(kHeight) * drawing_.scale;
    }

    // The back buffer's device pixels as 0xAARRGGBB words, top row first; empty
    // when the lock fails.
    std::vector<uint32_t> ReadBackBuffer() { return ReadSurface(back); }

    static std::vector<uint32_t> ReadSurface(IDirectDrawSurface7* surface) {
        DDSURFACEDESC2 desc;
        Clear(&desc);
        std::vector<uint32_t> words;
        if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)) ||
            desc.lpSurface == nullptr)
            return words;
        words.resize(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
        const auto* base = static_cast<const uint8_t*>(desc.lpSurface);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&words[static_cast<size_t>(y) * desc.dwWidth], base + y * desc.lPitch,
                        desc.dwWidth * 4);
        surface->Unlock(nullptr);
        return words;
    }

    uint32_t ReadPixel(int x, int y) {
        const std::vector<uint32_t> words = ReadBackBuffer();
        if (words.empty())
            return 0xDEADBEEF;
        return words[static_cast<size_t>(y) * static_cast<size_t>(Width()) + x];
    }

    // Clears colour, depth and stencil of the whole back buffer.
    void ClearAll(D3DCOLOR colour) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour,
                      1.0f, 0);
    }

    static void Clear(DDSURFACEDESC2* desc) {
        std::memset(desc, 0, sizeof *desc);
        desc->dwSize = sizeof *desc;
        desc->ddpfPixelFormat.dwSize = sizeof desc->ddpfPixelFormat;
    }

    HWND window = nullptr;
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* zbuffer = nullptr;
    IDirect3D7* d3d = nullptr;
    IDirect3DDevice7* device = nullptr;

  private:
    static LRESULT WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(w, message, wParam, lParam);
    }

    static HRESULT TakeStencilFormat(LPDDPIXELFORMAT format, LPVOID context) {
        if ((format->dwFlags & DDPF_ZBUFFER) && format->dwStencilBitMask != 0) {
            std::memcpy(context, format, sizeof *format);
            return D3DENUMRET_CANCEL;
        }
        return D3DENUMRET_OK;
    }

    std::string SetUp(Depth depth) {
        platform::DisplayOptions options;
        options.hidden = true;
        options.scale = drawing_.scale;
        options.samples = drawing_.samples;
        options.width = drawing_.width;
        options.height = drawing_.height;
        platform::SetDisplayOptions(options);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.lpszClassName = "lockstep-test";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "lockstep-test", "test", WS_POPUP, 0, 0, kWidth, kHeight,
                                 nullptr, nullptr, nullptr, nullptr);
        if (window == nullptr)
            return "CreateWindowExA";
        if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw),
                                      IID_IDirectDraw7, nullptr)))
            return "DirectDrawCreateEx";
        if (FAILED(directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)))
            return "SetCooperativeLevel";
        if (FAILED(directDraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0)))
            return "SetDisplayMode";
        DDSURFACEDESC2 desc;
        Clear(&desc);
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps =
            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        desc.dwBackBufferCount = 2;
        if (FAILED(directDraw->CreateSurface(&desc, &primary, nullptr)))
            return "CreateSurface(primary)";
        DDSCAPS2 backCaps = {DDSCAPS_BACKBUFFER, 0, 0, 0};
        if (FAILED(primary->GetAttachedSurface(&backCaps, &back)))
            return "GetAttachedSurface(back buffer)";
        if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d))))
            return "QueryInterface(IID_IDirect3D7)";
        if (depth == Depth::Attached) {
            std::string failure = AttachDepthBuffer(&desc);
            if (!failure.empty())
                return failure;
        }
        if (FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device)))
            return "CreateDevice";
        D3DVIEWPORT7 viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
        if (FAILED(device->SetViewport(&viewport)))
            return "SetViewport";
        return "";
    }

    std::string AttachDepthBuffer(DDSURFACEDESC2* descPtr) {
        DDSURFACEDESC2& desc = *descPtr;
        DDPIXELFORMAT depthFormat;
        std::memset(&depthFormat, 0, sizeof depthFormat);
        d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, TakeStencilFormat, &depthFormat);
        if (depthFormat.dwSize != sizeof depthFormat)
            return "EnumZBufferFormats: no depth format with stencil";
        Clear(&desc);
        back->GetSurfaceDesc(&desc);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = depthFormat;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        if (FAILED(directDraw->CreateSurface(&desc, &zbuffer, nullptr)))
            return "CreateSurface(Z-buffer)";
        if (FAILED(back->AddAttachedSurface(zbuffer)))
            return "AddAttachedSurface(Z-buffer)";
        return "";
    }

    void TearDown() {
        // The device first and the DirectDraw object last, as the display does.
        if (device != nullptr)
            device->Release();
        if (d3d != nullptr)
            d3d->Release();
        if (zbuffer != nullptr)
            zbuffer->Release();
        if (back != nullptr)
            back->Release();
        if (primary != nullptr)
            primary->Release();
        if (directDraw != nullptr)
            directDraw->Release();
        if (window != nullptr)
            DestroyWindow(window);
    }

    Drawing drawing_;
    std::string failure_;
};

}  // namespace test_support
