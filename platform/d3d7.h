// The DirectDraw 7 and Direct3D 7 objects the show talks to, shaped like the
// platform's: the same names, the same argument orders, reference counted, every
// call returning an HRESULT. The one implementation lives beside this file, over
// OpenGL 3.3 core; see platform/README.md for what maps to what.
//
// Objects are created only through DirectDrawCreateEx and the objects' own calls.
// AddRef and Release return the new reference count; an object is destroyed when
// its count reaches zero.
#pragma once

#include "platform/d3dtypes.h"
#include "platform/win32.h"

// The pointer aliases and the interfaces' own parameters refer to each other in a circle, so the
// names are declared first. DirectDraw makes surfaces and clippers, and its QueryInterface leads
// to IDirect3D7, whose CreateDevice ties a device to a render target surface. The device keeps
// states, textures and transforms between calls, and a draw uses whatever was set last, so set-up
// goes before the draw, and draws go between BeginScene and EndScene.
struct IDirectDraw7;
struct IDirectDrawSurface7;
struct IDirectDrawClipper;
struct IDirect3D7;
struct IDirect3DDevice7;

using LPDIRECTDRAW7 = IDirectDraw7*;
using LPDIRECTDRAWSURFACE7 = IDirectDrawSurface7*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;
using LPDIRECT3D7 = IDirect3D7*;
using LPDIRECT3DDEVICE7 = IDirect3DDevice7*;
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;
using LPDDPIXELFORMAT = DDPIXELFORMAT*;
using LPDDSCAPS2 = DDSCAPS2*;
using LPD3DMATRIX = D3DMATRIX*;
using LPD3DVIEWPORT7 = D3DVIEWPORT7*;
using LPD3DMATERIAL7 = D3DMATERIAL7*;
using LPD3DDEVICEDESC7 = D3DDEVICEDESC7*;
using LPD3DLIGHT7 = D3DLIGHT7*;
using LPD3DRECT = D3DRECT*;
using LPRECT = RECT*;
using LPDDBLTFX = DDBLTFX*;

struct IUnknown {
    // The object comes back untyped, so the caller must read it as the interface that riid names.
    // Under COM's rules a successful call also adds a reference, which the caller must release.
    virtual HRESULT QueryInterface(REFIID riid, LPVOID* object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    // Protected, so that delete through an IUnknown pointer does not compile and Release stays the
    // way to let go.
    virtual ~IUnknown() = default;
};

using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(LPDDPIXELFORMAT format, LPVOID context);

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
};

struct IDirectDraw7 : IUnknown {
    // QueryInterface(IID_IDirect3D7) gives the Direct3D object.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) = 0;
    // desc->dwFlags tells which fields of the description count; a field filled in without its
    // DDSD_ bit is ignored by DirectDraw.
    virtual HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
};

struct IDirectDrawSurface7 : IUnknown {
    virtual HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* attached) = 0;
    virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    // Gives an IDirectDraw7 with one reference added.
    virtual HRESULT GetDDInterface(LPVOID* directDraw) = 0;
    // Fills desc with the address and lPitch of the pixels. Rows are lPitch bytes apart, which may
    // exceed width times pixel size, so step by the pitch. The pointer holds only until Unlock.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(LPRECT rect) = 0;
    // A null rectangle stands for the whole surface, and rectangles of different sizes stretch the
    // image.
    virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect,
                        DWORD flags, LPDDBLTFX effects) = 0;
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) = 0;
    // Reports through the HRESULT, not a boolean: DD_OK means the memory is still there,
    // DDERR_SURFACELOST that it is gone. Restore brings back the memory but not the pixels, which
    // must then be loaded again.
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
};

using LPD3DENUMPIXELFORMATSCALLBACK_Z = LPD3DENUMPIXELFORMATSCALLBACK;

struct IDirect3D7 : IUnknown {
    // Calls back once per depth format until the callback returns D3DENUMRET_CANCEL; context is
    // handed through to it unchanged.
    virtual HRESULT EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                       LPVOID context) = 0;
    virtual HRESULT CreateDevice(REFCLSID deviceGuid, LPDIRECTDRAWSURFACE7 renderTarget,
                                 LPDIRECT3DDEVICE7* device) = 0;
};

struct IDirect3DDevice7 : IUnknown {
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // flags choose which of color, z and stencil are used. A rectCount of 0 with null rects clears
    // the whole viewport.
    virtual HRESULT Clear(DWORD rectCount, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                          DWORD stencil) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                         DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                         LPDWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT SetMaterial(LPD3DMATERIAL7 material) = 0;
    virtual HRESULT GetMaterial(LPD3DMATERIAL7 material) = 0;
    virtual HRESULT SetLight(DWORD index, LPD3DLIGHT7 light) = 0;
    virtual HRESULT GetLight(DWORD index, LPD3DLIGHT7 light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT SetViewport(LPD3DVIEWPORT7 viewport) = 0;
    virtual HRESULT GetViewport(LPD3DVIEWPORT7 viewport) = 0;
    virtual HRESULT SetClipPlane(DWORD index, D3DVALUE* plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, D3DVALUE* plane) = 0;
    // fvf must describe the record that vertices points to, since it sets the stride. vertexCount
    // counts vertices, not primitives: two triangles take 6 as a list but 4 as a strip.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                  DWORD vertexCount, DWORD flags) = 0;
    // Indices are 16-bit, so one call can address at most 65536 vertices. indexCount counts
    // indices: the tunnel's 14 drawn bands pass 4032 of them, which is 1344 triangles.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices,
                                         DWORD vertexCount, LPWORD indices, DWORD indexCount,
                                         DWORD flags) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    // Gives the current render target with one reference added.
    virtual HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE7* target) = 0;
    virtual HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE7 target, DWORD flags) = 0;
    virtual HRESULT GetCaps(LPD3DDEVICEDESC7 desc) = 0;
};

// Creates the DirectDraw object. guid is NULL for the primary display driver;
// iid must be IID_IDirectDraw7.
HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer);
