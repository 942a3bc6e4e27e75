// Inside the DirectDraw objects: the IDirectDraw7, surface and clipper classes
// that directdraw.cpp, surface.cpp, window_presentation.cpp and the device files
// share.
//
// A surface is a CPU copy (the bytes Lock hands out, top row first, rows
// `pitch` bytes apart, in the surface's own pixel format) plus, for the kinds
// the device uses, an OpenGL object:
// - texture: a GL texture; Unlock and Blt upload into it;
// - back buffer and render-target texture: a GL texture with a framebuffer
//   whose depth-stencil attachment is the attached Z-buffer; what the device
//   draws is newer than the CPU copy until Lock or Blt reads it back;
// - Z-buffer: a GL depth 24 / stencil 8 renderbuffer;
// - off-screen plain: the CPU copy only.
// Rows are stored top row first in every GL object too, so the GL picture is
// upside down compared to OpenGL's own habit; the device draws with y flipped
// to match and the presentation flips it back.
//
// What the device draws into (back buffer, render-target textures, Z-buffers)
// can hold more device pixels per surface pixel along each axis, a whole or a
// fractional number (scaleX, scaleY; each edge at its rounded place): the show
// sees its own sizes in every descriptor but Lock's, which hands out the
// device pixels themselves (and names their size), so that a reader of what
// was drawn gets all of it. A back buffer with `samples` draws into a
// multisampled colour buffer and its Z-buffer, resolved into the texture
// before anything reads it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/d3d7.h"
#include "platform/depth_contents.h"
#include "platform/gl_context.h"
#include "platform/pixel_format.h"

namespace platform {

class DirectDraw;
class Surface;

// Reference counting shared by every object of the layer.
template <typename Interface>
class Counted : public Interface {
  public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    ULONG references_ = 1;
};

class Clipper final : public Counted<IDirectDrawClipper> {
  public:
    HRESULT QueryInterface(REFIID riid, LPVOID* object) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HWND window = nullptr;
};

class DirectDraw final : public Counted<IDirectDraw7> {
  public:
    DirectDraw();
    ~DirectDraw() override;
    HRESULT QueryInterface(REFIID riid, LPVOID* object) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                          IUnknown* outer) override;
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;

    bool hasContext = false;
    HWND window = nullptr;
    DWORD width = 640;
    DWORD height = 480;
    DWORD bitsPerPixel = 32;
    // Device pixels per pixel of what the device draws into, and samples per
    // pixel of the back buffer; fixed when the object takes its window.
    double scaleX = 1;
    double scaleY = 1;
    int samples = 0;
};

enum class SurfaceKind { Primary, BackBuffer, ZBuffer, Texture, RenderTexture, Plain };

class Surface final : public Counted<IDirectDrawSurface7> {
  public:
    Surface(DirectDraw* owner, SurfaceKind kind, Format format, DWORD width, DWORD height,
            DWORD caps, DWORD caps2, double scaleX = 1, double scaleY = 1, int samples = 0);
    ~Surface() override;

    HRESULT QueryInterface(REFIID riid, LPVOID* object) override;
    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* attached) override;
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetDDInterface(LPVOID* directDraw) override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPRECT rect) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX effects) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;

    // True for the kinds the device can draw into.
    bool IsRenderTarget() const {
        return kind == SurfaceKind::BackBuffer || kind == SurfaceKind::RenderTexture;
    }
    // The framebuffer to draw into, rebuilt when the attached Z-buffer changed.
    GLuint Framebuffer();
    // A single-sampled framebuffer holding what was drawn, resolved first
    // when the drawing buffer is multisampled.
    GLuint ResolvedFramebuffer();
    // The device drew into this surface: the CPU copy is stale.
    void MarkDrawn() {
        gpuNewer_ = true;
        drawnSinceCopy_ = true;
        resolveStale_ = true;
    }
    // Brings the CPU copy up to date with what was drawn.
    void ReadBack();
    // Uploads a rectangle of the CPU copy, in device pixels, to the GL object.
    // A texture then gives its CPU copy back (GL keeps the texels); the next
    // Lock or Blt reads them back from GL.
    void Upload(const RECT& deviceArea);
    // Where a surface pixel's edge lands among the device pixels.
    LONG DeviceX(LONG x) const { return std::lround(x * scaleX); }
    LONG DeviceY(LONG y) const { return std::lround(y * scaleY); }
    DWORD DeviceWidth() const { return static_cast<DWORD>(DeviceX(static_cast<LONG>(width))); }
    DWORD DeviceHeight() const { return static_cast<DWORD>(DeviceY(static_cast<LONG>(height))); }
    bool Scaled() const { return scaleX != 1 || scaleY != 1; }
    int Samples() const { return samples_; }
    // The GL texture that holds the pixels, or 0.
    GLuint Texture() const { return texture_; }
    // The GL texture to sample, or 0. For a render-target texture it is a
    // copy taken when the device last stopped drawing into it (the first call
    // takes one at once): llvmpipe flushes and waits for every frame still in
    // flight whenever a texture that some queued frame renders into is bound
    // for sampling, and a copy it never renders into costs no such wait.
    GLuint SampledTexture();
    // The device stops drawing into this surface: brings the sampled copy up
    // to date, when there is one.
    void RefreshSampledCopy();
    Surface* AttachedZ() const { return attachedZ_; }
    // Whether the device draws into it: a back buffer, a render-target texture
    // or a Z-buffer.
    bool DrawnInto() const { return IsRenderTarget() || kind == SurfaceKind::ZBuffer; }
    // How many times a Z-buffer was attached to any surface: a device whose
    // count is behind may be drawing against other depths than it judged its
    // depth test by.
    static uint64_t DepthAttachments();

    DirectDraw* const owner;
    const SurfaceKind kind;
    const Format format;
    const DWORD width;
    const DWORD height;
    const DWORD caps;
    const DWORD caps2;
    // Device pixels per surface pixel along each axis.
    const double scaleX;
    const double scaleY;
    bool hasSourceKey = false;
    DDCOLORKEY sourceKey{0, 0};
    DWORD backBufferCount = 0;
    int pitch = 0;
    std::vector<uint8_t> pixels;
    Surface* backBuffer = nullptr;  // held by a primary surface
    GLuint depthBuffer = 0;         // renderbuffer of a Z-buffer
    DepthContents depth;            // what a Z-buffer holds, where known
    // Unique among every surface made in this process: tells a surface from
    // a later one made at the same address.
    const uint64_t serial;

  private:
    void DropCpuCopy();
    void EnsureCpuCopy();
    HRESULT CopyFrom(LPRECT destRect, Surface* source, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX effects);
    // A Z-buffer's storage, for the sample count of the surface it is attached to.
    void AllocateDepth(int samples);
    void ClearToBlack(GLuint framebuffer);
    // Fills a texture's GL store from the whole CPU copy.
    void FillStore();

    int samples_ = 0;
    bool resolveStale_ = false;
    GLuint multisampleColor_ = 0;    // renderbuffer drawn into when samples_ > 1
    GLuint resolveFramebuffer_ = 0;  // texture_ alone, when samples_ > 1
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    GLuint framebufferDepth_ = 0;  // which renderbuffer the framebuffer has attached
    GLuint sampledCopy_ = 0;       // see SampledTexture
    bool drawnSinceCopy_ = false;
    bool cpuDropped_ = false;     // pixels given back; GL's texels are the only ones
    bool texelsPending_ = false;  // a texture not uploaded yet: its GL store holds no texels
    Surface* attachedZ_ = nullptr;
    Clipper* clipper_ = nullptr;
    bool gpuNewer_ = false;
    bool locked_ = false;
    bool lockReadOnly_ = false;
    RECT lockedRect_{};
};

// Whole-surface rectangle.
inline RECT WholeRect(const Surface& s) {
    return RECT{0, 0, static_cast<LONG>(s.width), static_cast<LONG>(s.height)};
}

// A rectangle of surface pixels in the surface's device pixels.
inline RECT DeviceRect(const Surface& s, const RECT& r) {
    return RECT{s.DeviceX(r.left), s.DeviceY(r.top), s.DeviceX(r.right), s.DeviceY(r.bottom)};
}

// Every live surface the device draws into, oldest first.
const std::vector<Surface*>& DrawnSurfaces();

}  // namespace platform
