// IDirectDraw7 and DirectDrawCreateEx: the display mode, surface creation by
// caps, clippers, and the way to IDirect3D7.
#include <cstring>

#include "platform/device.h"
#include "platform/options.h"
#include "platform/surface.h"
#include "platform/window_internal.h"
#include "platform/window_presentation.h"

namespace platform {

DirectDraw::DirectDraw() = default;

// The context is given up only if SetCooperativeLevel acquired it, so an object that never got
// that far has nothing to release.
DirectDraw::~DirectDraw() {
    if (hasContext)
        gl::ReleaseContext();
}

HRESULT DirectDraw::QueryInterface(REFIID riid, LPVOID* object) {
    LOCKSTEP_TRACE("DirectDraw::QueryInterface");
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    if (riid == IID_IDirectDraw7) {
        AddRef();
        *object = static_cast<IDirectDraw7*>(this);
        return S_OK;
    }
    // Each query makes a new Direct3D object whose first reference goes to the caller. Its
    // constructor takes a reference on this object, so the two can be released in either order.
    if (riid == IID_IDirect3D7) {
        *object = static_cast<IDirect3D7*>(new Direct3D(this));
        return S_OK;
    }
    return E_NOINTERFACE;
}

// This must succeed once before CreateSurface, which refuses to work without a context. The first
// successful call acquires the context and fixes the scale and sample count; later calls only
// record the window, so surfaces made at different times share one scale.
HRESULT DirectDraw::SetCooperativeLevel(HWND w, DWORD flags) {
    LOCKSTEP_TRACE("DirectDraw::SetCooperativeLevel(%p, 0x%x)", static_cast<void*>(w), flags);
    if (w == nullptr || w->destroyed || w->sdl == nullptr)
        return DDERR_INVALIDPARAMS;
    window = w;
    if (!hasContext) {
        if (!gl::AcquireContext(w->sdl))
            return DDERR_GENERIC;
        // Set only after the context was acquired, so a failed call can be repeated and the
        // destructor does not release what was never held.
        hasContext = true;
        RenderScale(&scaleX, &scaleY);
        SayRenderScale(RenderScale());
        samples = SupportedSamples(GetDisplayOptions().samples);
        NoteDrawingSize({scaleX, scaleY, samples > 1 ? samples : 0});
        LOCKSTEP_TRACE("drawing at %g x %g device pixels per pixel, %d samples per pixel", scaleX,
                       scaleY, samples);
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD w, DWORD h, DWORD bits, DWORD refreshRate, DWORD flags) {
    LOCKSTEP_TRACE("DirectDraw::SetDisplayMode(%u, %u, %u)", w, h, bits);
    // Only 16 and 32 bits are accepted, and a refused mode leaves the previous one in place.
    // Surfaces that already exist keep their size, since the mode is read when the primary surface
    // is created.
    if (w == 0 || h == 0 || (bits != 16 && bits != 32))
        return DDERR_INVALIDMODE;
    // The desktop keeps its own mode: the picture is rendered at this size and
    // scaled to the window when it is presented.
    width = w;
    height = h;
    bitsPerPixel = bits;
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) {
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc->dwWidth = width;
    desc->dwHeight = height;
    // Bytes per row without padding: 640 pixels at 16 bits give 1280, at 32 bits 2560.
    desc->lPitch = static_cast<LONG>(width * bitsPerPixel / 8);
    desc->dwRefreshRate = 60;
    desc->ddpfPixelFormat = DescribeFormat(bitsPerPixel == 16 ? Format::RGB565 : Format::XRGB8888);
    return DD_OK;
}

// The primary surface takes its size and format from the display mode. Every other surface needs a
// size of its own and passes through two decisions: the format, from the description or a default,
// and then the kind, from the caps together with that format.
HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                  IUnknown* outer) {
    if (desc == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    // The caps fields count only when the flags say they are filled in; otherwise they are taken
    // as zero, which leads to a plain surface.
    const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
    const DWORD caps2 = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps2 : 0;
    LOCKSTEP_TRACE("DirectDraw::CreateSurface(flags 0x%x, caps 0x%x, %ux%u)", desc->dwFlags, caps,
                   desc->dwWidth, desc->dwHeight);
    if (!hasContext)
        return DDERR_GENERIC;  // no cooperative level yet, so no GL
    const Format displayFormat = bitsPerPixel == 16 ? Format::RGB565 : Format::XRGB8888;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        auto* primary = new Surface(this, SurfaceKind::Primary, displayFormat, width, height,
                                    caps | DDSCAPS_FRONTBUFFER, 0);
        if (caps & DDSCAPS_FLIP) {
            // Every buffer of the chain is the one framebuffer behind the back
            // buffer; Flip presents it.
            primary->backBufferCount =
                (desc->dwFlags & DDSD_BACKBUFFERCOUNT) ? desc->dwBackBufferCount : 1;
            // The back buffer is 32-bit even in a 16-bit mode, and it alone is given the sample
            // count along with the scale.
            primary->backBuffer =
                new Surface(this, SurfaceKind::BackBuffer, Format::XRGB8888, width, height,
                            DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                                DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM,
                            0, scaleX, scaleY, samples);
        }
        *surface = primary;
        return DD_OK;
    }
    // The bounds are inclusive, so 8192 is accepted and 8193 is not.
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
        desc->dwHeight == 0 || desc->dwWidth > 8192 || desc->dwHeight > 8192)
        return DDERR_INVALIDPARAMS;
    // Without a pixel format the surface follows the display, 565 in a 16-bit mode, except that a
    // Z-buffer gets 24-bit depth with stencil.
    Format format = displayFormat;
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
        if (!IdentifyFormat(desc->ddpfPixelFormat, &format))
            return DDERR_INVALIDPARAMS;
    } else if (caps & DDSCAPS_ZBUFFER) {
        format = Format::Depth24Stencil8;
    }
    SurfaceKind kind = SurfaceKind::Plain;
    if (caps & DDSCAPS_ZBUFFER) {
        // Caps and format must agree both ways: a Z-buffer needs a depth format, and a depth
        // format without the Z-buffer cap is refused below.
        if (format != Format::Depth16 && format != Format::Depth24Stencil8)
            return DDERR_INVALIDPARAMS;
        kind = SurfaceKind::ZBuffer;
    } else if (format == Format::Depth16 || format == Format::Depth24Stencil8) {
        return DDERR_INVALIDPARAMS;
    } else if ((caps & DDSCAPS_TEXTURE) && (caps & DDSCAPS_3DDEVICE)) {
        // What the device draws into is kept at 32 bits.
        if (BytesPerPixel(format) != 4)
            format = Format::XRGB8888;
        kind = SurfaceKind::RenderTexture;
    } else if (caps & DDSCAPS_TEXTURE) {
        kind = SurfaceKind::Texture;
    }
    // What the device draws into is scaled; only the back buffer is
    // multisampled (its Z-buffer takes its samples when attached).
    const bool drawnInto = kind == SurfaceKind::ZBuffer || kind == SurfaceKind::RenderTexture;
    // Plain surfaces and ordinary textures get a scale of 1, so their pixels match what the
    // application writes; a 256x256 render texture at scale 2 is drawn at 512x512.
    auto* created = new Surface(this, kind, format, desc->dwWidth, desc->dwHeight, caps, caps2,
                                drawnInto ? scaleX : 1, drawnInto ? scaleY : 1);
    if (desc->dwFlags & DDSD_CKSRCBLT) {
        created->hasSourceKey = true;
        created->sourceKey = desc->ddckCKSrcBlt;
    }
    *surface = created;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
    LOCKSTEP_TRACE("DirectDraw::CreateClipper");
    if (clipper == nullptr)
        return DDERR_INVALIDPARAMS;
    *clipper = new Clipper();
    return DD_OK;
}

}  // namespace platform

// The interface id is checked before anything is allocated, and the output is already null by
// then, so a refusal leaves nothing to release. On success the caller holds the object's first
// reference; there is no GL context until SetCooperativeLevel.
HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer) {
    LOCKSTEP_TRACE("DirectDrawCreateEx");
    if (directDraw == nullptr)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (!(iid == IID_IDirectDraw7))
        return E_NOINTERFACE;
    *directDraw = static_cast<IDirectDraw7*>(new platform::DirectDraw());
    return DD_OK;
}
