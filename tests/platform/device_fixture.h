// A hidden window with the display set up the way the show does it: primary
// surface with a back buffer, a Z-buffer with stencil attached, a HAL device on
// the back buffer and a 640 x 480 viewport. Pixels are read back by locking the
// back buffer (0xAARRGGBB words, top row first, rows lPitch bytes apart).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d7.h"
#include "platform/options.h"
#include "platform/win32.h"

namespace lockstep_test {

inline LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

inline HRESULT TakeFirstStencilFormat(LPDDPIXELFORMAT format, LPVOID context) {
    if ((format->dwFlags & DDPF_ZBUFFER) && format->dwStencilBitMask != 0) {
        std::memcpy(context, format, sizeof(DDPIXELFORMAT));
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

inline DDSURFACEDESC2 EmptyDesc() {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    return desc;
}

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::DisplayOptions options;
        options.hidden = true;
        platform::SetDisplayOptions(options);
        WNDCLASSA wc{};
        wc.lpfnWndProc = QuietProc;
        wc.lpszClassName = "lockstep-test";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "lockstep-test", "test", WS_POPUP, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&ddraw), IID_IDirectDraw7,
                                     nullptr),
                  DD_OK);
        ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
        DDSURFACEDESC2 desc = EmptyDesc();
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps =
            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        desc.dwBackBufferCount = 2;
        ASSERT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
        ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&d3d)), S_OK);
        DDPIXELFORMAT zformat{};
        d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, TakeFirstStencilFormat, &zformat);
        ASSERT_EQ(zformat.dwSize, 32u);
        zbuffer = CreateZBuffer(640, 480, zformat);
        ASSERT_NE(zbuffer, nullptr);
        ASSERT_EQ(back->AddAttachedSurface(zbuffer), DD_OK);
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device), D3D_OK);
        D3DVIEWPORT7 viewport{0, 0, 640, 480, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    }

    void TearDown() override {
        if (zbuffer != nullptr)
            zbuffer->Release();
        if (d3d != nullptr)
            d3d->Release();
        if (back != nullptr)
            back->Release();
        if (primary != nullptr)
            primary->Release();
        if (ddraw != nullptr)
            ddraw->Release();
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0u) << "the device must be the last reference";
        }
        if (window != nullptr)
            DestroyWindow(window);
    }

    LPDIRECTDRAWSURFACE7 CreateZBuffer(DWORD w, DWORD h, const DDPIXELFORMAT& format) {
        DDSURFACEDESC2 desc = EmptyDesc();
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = w;
        desc.dwHeight = h;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        LPDIRECTDRAWSURFACE7 surface = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        return surface;
    }

    // The first texture format of the kind wanted, as the registry chooses it.
    DDPIXELFORMAT TextureFormat(DWORD bits, bool alpha, DWORD greenMask = 0) {
        struct Want {
            DWORD bits;
            bool alpha;
            DWORD green;
            DDPIXELFORMAT found;
            bool ok;
        } want{bits, alpha, greenMask, {}, false};
        device->EnumTextureFormats(
            [](LPDDPIXELFORMAT f, LPVOID context) -> HRESULT {
                auto* w = static_cast<Want*>(context);
                bool hasAlpha = (f->dwFlags & DDPF_ALPHAPIXELS) != 0;
                if (f->dwRGBBitCount == w->bits && hasAlpha == w->alpha &&
                    (w->green == 0 || f->dwGBitMask == w->green)) {
                    w->found = *f;
                    w->ok = true;
                    return D3DENUMRET_CANCEL;
                }
                return D3DENUMRET_OK;
            },
            &want);
        EXPECT_TRUE(want.ok);
        return want.found;
    }

    // A texture with a black source colour key, as the registry makes them.
    LPDIRECTDRAWSURFACE7 CreateTexture(DWORD w, DWORD h, const std::vector<uint32_t>& argb,
                                       bool keyed = true) {
        DDSURFACEDESC2 desc = EmptyDesc();
        desc.dwFlags =
            DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (keyed ? DDSD_CKSRCBLT : 0);
        desc.dwWidth = w;
        desc.dwHeight = h;
        desc.ddpfPixelFormat = TextureFormat(32, true);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
        LPDIRECTDRAWSURFACE7 texture = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&desc, &texture, nullptr), DD_OK);
        if (texture == nullptr)
            return nullptr;
        DDSURFACEDESC2 locked = EmptyDesc();
        EXPECT_EQ(texture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        for (DWORD y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch, &argb[y * w],
                        w * 4);
        EXPECT_EQ(texture->Unlock(nullptr), DD_OK);
        return texture;
    }

    // Reads the render target (the back buffer unless told otherwise).
    std::vector<uint32_t> ReadPixels(LPDIRECTDRAWSURFACE7 surface = nullptr) {
        if (surface == nullptr)
            surface = back;
        DDSURFACEDESC2 desc = EmptyDesc();
        std::vector<uint32_t> out;
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        if (desc.lpSurface == nullptr)
            return out;
        width_ = desc.dwWidth;
        out.resize(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&out[y * desc.dwWidth],
                        static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, desc.dwWidth * 4);
        surface->Unlock(nullptr);
        return out;
    }

    // The colour bits of one pixel (the alpha byte of a 32-bit target without
    // alpha carries nothing).
    uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) const {
        return pixels[static_cast<size_t>(y) * width_ + x] & 0x00FFFFFFu;
    }

    void ClearAll(D3DCOLOR color) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                color, 1.0f, 0),
                  D3D_OK);
    }

    static D3DTLVERTEX Tl(float x, float y, D3DCOLOR color, float u = 0.0f, float v = 0.0f,
                          float z = 0.5f) {
        return D3DTLVERTEX(D3DVECTOR{x, y, z}, 0.5f, color, 0, u, v);
    }

    // A screen rectangle as a four-vertex strip, the show's quad order.
    void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
        D3DTLVERTEX quad[4] = {Tl(x0, y0, color, 0, 0, z), Tl(x1, y0, color, 1, 0, z),
                               Tl(x0, y1, color, 0, 1, z), Tl(x1, y1, color, 1, 1, z)};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    }

    HWND window = nullptr;
    LPDIRECTDRAW7 ddraw = nullptr;
    LPDIRECTDRAWSURFACE7 primary = nullptr;
    LPDIRECTDRAWSURFACE7 back = nullptr;
    LPDIRECTDRAWSURFACE7 zbuffer = nullptr;
    LPDIRECT3D7 d3d = nullptr;
    LPDIRECT3DDEVICE7 device = nullptr;

  private:
    DWORD width_ = 640;
};

}  // namespace lockstep_test
