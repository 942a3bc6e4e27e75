// DirectDraw surfaces: Lock/Unlock over a CPU copy, Blt as a processor-side
// stretch, the GL objects behind textures, render targets and Z-buffers. Flip, the
// presentation, is window_presentation.cpp's.
#include "platform/surface.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/draw_batch.h"
#include "platform/stream_ring.h"
#include "platform/stretch.h"

namespace platform {

namespace {
// DDBLT_COLORFILL: Blt fills the destination with DDBLTFX::dwFillColor.
constexpr DWORD kBltColorFill = 0x400;

}  // namespace

// ---------------------------------------------------------------- clipper

HRESULT Clipper::QueryInterface(REFIID riid, LPVOID* object) {
    // Surface::QueryInterface refuses a null out pointer with DDERR_INVALIDPARAMS; here it is
    // simply skipped and the answer stays E_NOINTERFACE.
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND w) {
    LOCKSTEP_TRACE("Clipper::SetHWnd(%u, %p)", flags, static_cast<void*>(w));
    window = w;
    return DD_OK;
}

// ---------------------------------------------------------------- surface

namespace {

// Raised before it is read, so the first surface gets 1 and a serial of 0 can stand for no
// surface.
uint64_t gSurfaceSerial = 0;
// Plain pointers that hold no reference: the constructor appends and the destructor erases, which
// keeps the list in order of creation and free of dead surfaces.
std::vector<Surface*> gDrawnSurfaces;

}  // namespace

const std::vector<Surface*>& DrawnSurfaces() {
    return gDrawnSurfaces;
}

// Each kind leaves the constructor as soon as it has what it needs: a Z-buffer only a
// renderbuffer, a primary nothing of its own, a plain surface only `pixels`. What follows is for
// textures, and past the last such return for render targets alone. A sample count of 0 or 1 is
// stored as 0, so the tests on `samples_ > 1` agree everywhere.
Surface::Surface(DirectDraw* ddraw, SurfaceKind k, Format f, DWORD w, DWORD h, DWORD c, DWORD c2,
                 double deviceScaleX, double deviceScaleY, int sampleCount)
    : owner(ddraw),
      kind(k),
      format(f),
      width(w),
      height(h),
      caps(c),
      caps2(c2),
      scaleX(deviceScaleX),
      scaleY(deviceScaleY),
      serial(++gSurfaceSerial),
      samples_(sampleCount > 1 ? sampleCount : 0) {
    // Keeps the DirectDraw object alive for as long as any surface points to it; the destructor
    // gives this reference back last.
    owner->AddRef();
    if (DrawnInto())
        gDrawnSurfaces.push_back(this);
    // Draws still queued go out before the bindings below change under them.
    FlushPendingDraws();
    gl::MakeCurrent();
    if (kind == SurfaceKind::ZBuffer) {
        glGenRenderbuffers(1, &depthBuffer);
        AllocateDepth(samples_);
        return;
    }
    if (kind == SurfaceKind::Primary)
        return;  // its pixels are its back buffer's
    // Rows are packed without padding, counted in device pixels: a width of 640 at scaleX 1.5 in a
    // 4-byte format gives 960 * 4 = 3840 bytes. FillStore and Upload rely on this when they pass
    // DeviceWidth() as the row length.
    pitch = static_cast<int>(DeviceWidth()) * BytesPerPixel(format);
    pixels.assign(static_cast<size_t>(pitch) * DeviceHeight(), 0);
    if (kind == SurfaceKind::Plain)
        return;
    glGenTextures(1, &texture_);
    gl::Cache().BindTexture(0, texture_);
    // Render targets are drawn into, so they get a format GL can render to.
    // A texture's store starts without texels and is filled by its first
    // upload, from the CPU copy as it then is: the show fills a new texture at
    // once, and zeros uploaded first would only be converted and overwritten.
    gl::TextureImage(format, IsRenderTarget(), static_cast<GLsizei>(DeviceWidth()),
                     static_cast<GLsizei>(DeviceHeight()),
                     IsRenderTarget() ? pixels.data() : nullptr);
    // A render target got its texels in the call above; a texture waits for FillStore, reached
    // from the first Upload or SampledTexture.
    texelsPending_ = !IsRenderTarget();
    // Only level 0 is ever stored. With GL's default maximum level the texture would count as
    // incomplete under a mipmapping filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (!IsRenderTarget())
        return;
    // The buffer must exist before Framebuffer() is called below, since that attaches it as the
    // colour target when there are several samples.
    if (samples_ > 1) {
        glGenRenderbuffers(1, &multisampleColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, multisampleColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8,
                                         static_cast<GLsizei>(DeviceWidth()),
                                         static_cast<GLsizei>(DeviceHeight()));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    // A new render target starts black, like the CPU copy.
    ClearToBlack(Framebuffer());
    // Nothing has been marked drawn yet, so ResolvedFramebuffer() only builds its framebuffer over
    // `texture_` and copies nothing; this clear is what makes the texture itself black.
    if (samples_ > 1)
        ClearToBlack(ResolvedFramebuffer());
}

// Gives the renderbuffer new storage under the same GL name. What it held is lost, but a
// framebuffer that has the name attached needs no new attachment. AddAttachedSurface calls this
// again when the sample counts differ; a count of 0 gives ordinary single-sampled storage.
void Surface::AllocateDepth(int samples) {
    samples_ = samples > 1 ? samples : 0;
    // The 16-bit format has no stencil bits, which is why Framebuffer() attaches it at the depth
    // point alone.
    const GLenum internal = format == Format::Depth16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, internal,
                                     static_cast<GLsizei>(DeviceWidth()),
                                     static_cast<GLsizei>(DeviceHeight()));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// A clear obeys the scissor and the colour mask, so both are opened first or part of the picture
// could keep its old contents. They are set through the cache, and neither they nor the
// framebuffer binding are put back.
void Surface::ClearToBlack(GLuint framebuffer) {
    gl::StateCache& c = gl::Cache();
    c.BindDrawFramebuffer(framebuffer);
    c.Enable(GL_SCISSOR_TEST, false);
    c.ColorMask(true, true, true, true);
    // A format without alpha is cleared to opaque, so that its texels do not read as transparent
    // from a GL store that does have an alpha channel.
    glClearColor(0, 0, 0, HasAlpha(format) ? 0.0f : 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

Surface::~Surface() {
    // Off the list first, before any of the members are torn down.
    std::erase(gDrawnSurfaces, this);
    // Queued draws may still use the GL objects deleted below.
    FlushPendingDraws();
    gl::MakeCurrent();
    if (attachedZ_ != nullptr)
        attachedZ_->Release();
    if (backBuffer != nullptr)
        backBuffer->Release();
    if (clipper_ != nullptr)
        clipper_->Release();
    for (GLuint* framebuffer : {&framebuffer_, &resolveFramebuffer_})
        if (*framebuffer != 0) {
            // GL may hand a deleted name out again; if the cache still held it as bound, binding
            // the new object could be skipped as already done.
            gl::ForgetFramebuffer(*framebuffer);
            glDeleteFramebuffers(1, framebuffer);
        }
    for (GLuint* name : {&texture_, &sampledCopy_})
        if (*name != 0) {
            gl::ForgetTexture(*name);
            glDeleteTextures(1, name);
        }
    if (multisampleColor_ != 0)
        glDeleteRenderbuffers(1, &multisampleColor_);
    if (depthBuffer != 0)
        glDeleteRenderbuffers(1, &depthBuffer);
    // Last, because this may be the final reference and destroy the DirectDraw object.
    owner->Release();
}

HRESULT Surface::QueryInterface(REFIID riid, LPVOID* object) {
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    return E_NOINTERFACE;
}

// Built on first use and then kept. The colour attachment is made once; only the depth attachment
// is redone, when the Z-buffer's renderbuffer name differs from the one recorded in
// `framebufferDepth_`. On the path that builds or changes it, the framebuffer is left bound for
// drawing; on the early return nothing is bound.
GLuint Surface::Framebuffer() {
    if (!IsRenderTarget())
        return 0;
    GLuint wantDepth = attachedZ_ != nullptr ? attachedZ_->depthBuffer : 0;
    if (framebuffer_ != 0 && framebufferDepth_ == wantDepth)
        return framebuffer_;
    if (framebuffer_ == 0) {
        glGenFramebuffers(1, &framebuffer_);
        gl::Cache().BindDrawFramebuffer(framebuffer_);
        if (samples_ > 1)
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      multisampleColor_);
        else
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   texture_, 0);
    }
    gl::Cache().BindDrawFramebuffer(framebuffer_);
    // Both points are emptied first. A 16-bit Z-buffer fills only the depth point, so after a
    // switch from a depth-stencil one the old stencil would otherwise stay attached.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (attachedZ_ != nullptr) {
        GLenum point = attachedZ_->format == Format::Depth16 ? GL_DEPTH_ATTACHMENT
                                                             : GL_DEPTH_STENCIL_ATTACHMENT;
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, wantDepth);
    }
    framebufferDepth_ = wantDepth;
    GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    // An incomplete framebuffer is reported but still returned. The depth name is already
    // recorded, so the report comes once per change of attachment and not on every call.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        platform::Report(platform::kSubjectOpenGL, "render target %ux%u incomplete (0x%x)",
                         DeviceWidth(), DeviceHeight(), status);
    return framebuffer_;
}

// A texture that was never uploaded is filled here, so sampling does not find an empty store.
// Kinds other than RenderTexture, and contexts without image copies, sample `texture_` itself; a
// plain surface thus gives 0.
GLuint Surface::SampledTexture() {
    if (texelsPending_)
        FillStore();
    if (kind != SurfaceKind::RenderTexture || !gl::HaveCopyImage())
        return texture_;
    if (sampledCopy_ == 0) {
        glGenTextures(1, &sampledCopy_);
        gl::Cache().BindTexture(0, sampledCopy_);
        gl::TextureImage(format, true, static_cast<GLsizei>(DeviceWidth()),
                         static_cast<GLsizei>(DeviceHeight()), nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The copied texels may carry any alpha; this makes sampling see 1, as a format without
        // alpha requires.
        if (!HasAlpha(format))
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // The new copy has no texels yet, while the flag may be false if nothing was drawn since
        // the last upload. Setting it forces RefreshSampledCopy to copy.
        drawnSinceCopy_ = true;
        RefreshSampledCopy();
    }
    return sampledCopy_;
}

void Surface::RefreshSampledCopy() {
    // Batched draws must reach the texture before it is copied.
    FlushPendingDraws();
    if (sampledCopy_ == 0 || !drawnSinceCopy_)
        return;
    gl::MakeCurrent();
    // A multisampled target's texture holds its picture once resolved.
    if (samples_ > 1)
        ResolvedFramebuffer();
    gl::CopyTextureImage(texture_, sampledCopy_, static_cast<GLsizei>(DeviceWidth()),
                         static_cast<GLsizei>(DeviceHeight()));
    drawnSinceCopy_ = false;
}

// Leaves the draw framebuffer and the scissor as they were after Framebuffer(), so it can be
// called in the middle of other GL work; the read framebuffer is not put back. The blit runs only
// when MarkDrawn was called since the last resolve, so repeated calls cost nothing more.
GLuint Surface::ResolvedFramebuffer() {
    const GLuint drawn = Framebuffer();
    if (samples_ <= 1)
        return drawn;
    gl::StateCache& c = gl::Cache();
    const GLuint keptDraw = c.drawFramebuffer;
    if (resolveFramebuffer_ == 0) {
        glGenFramebuffers(1, &resolveFramebuffer_);
        c.BindDrawFramebuffer(resolveFramebuffer_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_,
                               0);
    }
    if (resolveStale_) {
        // A blit is cut by the scissor; the device's own stays as it was.
        const bool keptScissor = c.scissor;
        c.BindReadFramebuffer(drawn);
        c.BindDrawFramebuffer(resolveFramebuffer_);
        c.Enable(GL_SCISSOR_TEST, false);
        const auto w = static_cast<GLint>(DeviceWidth()), h = static_cast<GLint>(DeviceHeight());
        // Source and destination rectangles are equal because a multisampled blit can resolve but
        // not scale.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        c.Enable(GL_SCISSOR_TEST, keptScissor);
        resolveStale_ = false;
    }
    c.BindDrawFramebuffer(keptDraw);
    return resolveFramebuffer_;
}

// Does nothing unless MarkDrawn was called since the last read-back. Besides filling `pixels`, it
// resolves a multisampled target, and Upload depends on that having been done.
void Surface::ReadBack() {
    FlushPendingDraws();
    if (!gpuNewer_ || !IsRenderTarget())
        return;
    gl::MakeCurrent();
    gl::Cache().BindReadFramebuffer(ResolvedFramebuffer());
    gl::ReadArgb(static_cast<GLsizei>(DeviceWidth()), static_cast<GLsizei>(DeviceHeight()),
                 pixels.data());
    gpuNewer_ = false;
}

// Takes all of `pixels`, so the CPU copy must be present and complete when this runs.
void Surface::FillStore() {
    gl::MakeCurrent();
    gl::Cache().BindTexture(0, texture_);
    gl::TextureSubImage(format, 0, 0, static_cast<GLsizei>(DeviceWidth()),
                        static_cast<GLsizei>(DeviceHeight()), static_cast<GLint>(DeviceWidth()),
                        pixels.data());
    texelsPending_ = false;
}

// Carries changed CPU pixels to every GL object that shows this surface, in order: the texture,
// the multisampled buffer, the sampled copy. For a multisampled target ReadBack must have run
// since the last MarkDrawn; otherwise ResolvedFramebuffer() below would resolve the old samples
// over the pixels just uploaded.
void Surface::Upload(const RECT& area) {
    FlushPendingDraws();
    // Plain surfaces have no texture to fill. The rectangle can be empty after scaling: at scaleX
    // 0.4 the edges 0 and 1 both round to 0.
    if (texture_ == 0 || area.right <= area.left || area.bottom <= area.top)
        return;
    if (texelsPending_) {
        FillStore();  // the whole CPU copy, the rectangle with it
    } else {
        gl::MakeCurrent();
        gl::Cache().BindTexture(0, texture_);
        // Points at the rectangle's first pixel inside the full picture, so the row length passed
        // below is the surface's and not the rectangle's.
        const uint8_t* start = pixels.data() + static_cast<size_t>(area.top) * pitch +
                               static_cast<size_t>(area.left) * BytesPerPixel(format);
        gl::TextureSubImage(format, area.left, area.top, area.right - area.left,
                            area.bottom - area.top, static_cast<GLint>(DeviceWidth()), start);
    }
    if (samples_ > 1) {
        // Drawing goes on in the multisampled buffer: every sample of the
        // rectangle takes the uploaded pixel.
        gl::StateCache& c = gl::Cache();
        const GLuint keptDraw = c.drawFramebuffer;
        const bool keptScissor = c.scissor;
        c.BindReadFramebuffer(ResolvedFramebuffer());
        c.BindDrawFramebuffer(Framebuffer());
        c.Enable(GL_SCISSOR_TEST, false);
        glBlitFramebuffer(area.left, area.top, area.right, area.bottom, area.left, area.top,
                          area.right, area.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        c.Enable(GL_SCISSOR_TEST, keptScissor);
        c.BindDrawFramebuffer(keptDraw);
    }
    // What is written from the processor's side is seen by the next sampling.
    drawnSinceCopy_ = true;
    // The flag above makes this copy the whole picture again, if a sampled copy exists. It comes
    // after the texture has its new pixels.
    RefreshSampledCopy();
    // Last, as the uploads above read from `pixels`.
    DropCpuCopy();
}

// A locked surface keeps its bytes because the caller holds a pointer into them. Scaled surfaces
// are left out, which EnsureCpuCopy counts on for its size.
void Surface::DropCpuCopy() {
    // GL holds the same texels; GLES cannot read a texture back, so there
    // the copy stays.
    if (kind != SurfaceKind::Texture || Scaled() || locked_ || !gl::HaveTextureReadBack())
        return;
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(pixels);
    cpuDropped_ = true;
}

// The reverse of DropCpuCopy: restores `pixels` from the texture. Lock and Blt run it before they
// test for empty `pixels`, which would otherwise turn away a texture whose texels live only in GL.
void Surface::EnsureCpuCopy() {
    FlushPendingDraws();
    if (!cpuDropped_)
        return;
    gl::MakeCurrent();
    // `height` is enough here because only unscaled surfaces are dropped, and for those it equals
    // DeviceHeight().
    pixels.resize(static_cast<size_t>(pitch) * height);
    gl::Cache().BindTexture(0, texture_);
    gl::ReadTextureImage(format, pixels.data());
    cpuDropped_ = false;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 wanted, LPDIRECTDRAWSURFACE7* attached) {
    LOCKSTEP_TRACE("Surface::GetAttachedSurface(%p, caps 0x%x)", static_cast<void*>(this),
                   wanted != nullptr ? wanted->dwCaps : 0);
    if (wanted == nullptr || attached == nullptr)
        return DDERR_INVALIDPARAMS;
    *attached = nullptr;
    // When both bits are asked for, the back buffer wins; the Z-buffer is found only if there is
    // no back buffer or it was not asked for.
    Surface* found = nullptr;
    if ((wanted->dwCaps & DDSCAPS_BACKBUFFER) && backBuffer != nullptr)
        found = backBuffer;
    else if ((wanted->dwCaps & DDSCAPS_ZBUFFER) && attachedZ_ != nullptr)
        found = attachedZ_;
    if (found == nullptr)
        return DDERR_NOTFOUND;
    // The caller receives a reference of its own and must release it.
    found->AddRef();
    *attached = found;
    return DD_OK;
}

namespace {
// Only ever raised, even when the same Z-buffer is attached again, so two equal readings mean that
// nothing was attached in between.
uint64_t gDepthAttachments = 0;
}  // namespace

uint64_t Surface::DepthAttachments() {
    return gDepthAttachments;
}

HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) {
    LOCKSTEP_TRACE("Surface::AddAttachedSurface(%p, %p)", static_cast<void*>(this),
                   static_cast<void*>(attached));
    auto* z = static_cast<Surface*>(attached);
    if (z == nullptr || z->kind != SurfaceKind::ZBuffer || !IsRenderTarget())
        return DDERR_INVALIDPARAMS;
    // Draws queued so far belong to the old Z-buffer.
    FlushPendingDraws();
    // Colour and depth attachments need the same sample count for the framebuffer to be complete.
    // A Z-buffer made with 0 samples and attached to a 4-sample back buffer is reallocated with 4,
    // losing its contents.
    if (z->samples_ != samples_) {
        gl::MakeCurrent();
        z->AllocateDepth(samples_);
    }
    // Taken before the old one is released: if the same Z-buffer is attached again and this
    // surface holds its only reference, releasing first would delete it.
    z->AddRef();
    if (attachedZ_ != nullptr)
        attachedZ_->Release();
    attachedZ_ = z;
    ++gDepthAttachments;
    return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
    LOCKSTEP_TRACE("Surface::SetClipper(%p, %p)", static_cast<void*>(this),
                   static_cast<void*>(clipper));
    auto* c = static_cast<Clipper*>(clipper);
    // The new clipper is referenced before the old is released, in case they are the same object.
    // Null just removes the clipper.
    if (c != nullptr)
        c->AddRef();
    if (clipper_ != nullptr)
        clipper_->Release();
    clipper_ = c;
    return DD_OK;
}

// Reports the surface's own size, not its device size; Lock calls this first and then replaces the
// size. The structure is cleared whole, so whatever the caller put in it, dwSize included, is
// overwritten.
HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc->dwWidth = width;
    desc->dwHeight = height;
    // Primaries and Z-buffers have no rows and keep a pitch of 0. For a scaled surface this is the
    // device pitch, so it can be larger than dwWidth suggests: 3840 bytes beside a width of 640 at
    // scaleX 1.5.
    if (pitch != 0) {
        desc->dwFlags |= DDSD_PITCH;
        desc->lPitch = pitch;
    }
    if (kind == SurfaceKind::Primary) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = backBufferCount;
    }
    if (hasSourceKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = sourceKey;
    }
    desc->ddpfPixelFormat = DescribeFormat(format);
    desc->ddsCaps.dwCaps = caps;
    desc->ddsCaps.dwCaps2 = caps2;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT pf) {
    if (pf == nullptr)
        return DDERR_INVALIDPARAMS;
    *pf = DescribeFormat(format);
    return DD_OK;
}

HRESULT Surface::GetDDInterface(LPVOID* directDraw) {
    if (directDraw == nullptr)
        return DDERR_INVALIDPARAMS;
    owner->AddRef();
    *directDraw = static_cast<IDirectDraw7*>(owner);
    return DD_OK;
}

// The rectangle is given and checked in surface pixels, then turned into device pixels for the
// pointer and for `lockedRect_`. Only one lock can be held at a time, and a null rectangle means
// the whole surface. A primary passes the call on to its back buffer, which then holds the lock.
HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) {
    LOCKSTEP_TRACE("Surface::Lock(%p, flags 0x%x)", static_cast<void*>(this), flags);
    if (kind == SurfaceKind::Primary)
        return backBuffer != nullptr ? backBuffer->Lock(rect, desc, flags, event) : DDERR_GENERIC;
    // While locked, the CPU copy cannot have been dropped.
    if (!locked_)
        EnsureCpuCopy();
    if (desc == nullptr || pixels.empty())
        return DDERR_INVALIDPARAMS;
    if (locked_)
        return DDERR_SURFACEBUSY;
    RECT area = rect != nullptr ? *rect : WholeRect(*this);
    if (area.left < 0 || area.top < 0 || area.right > static_cast<LONG>(width) ||
        area.bottom > static_cast<LONG>(height) || area.left >= area.right ||
        area.top >= area.bottom)
        return DDERR_INVALIDPARAMS;
    // The caller may read through the pointer, so anything drawn is fetched before it is handed
    // out.
    ReadBack();
    GetSurfaceDesc(desc);
    // The device pixels, all of them: a scaled surface names their own size.
    area = DeviceRect(*this, area);
    // The size of the whole surface even when a part is locked. At scale 1.5 in a 4-byte format
    // with a pitch of 3840, locking from column 101, row 10 rounds to device column 152, row 15,
    // and the pointer is 15 * 3840 + 152 * 4 = 58208 bytes into `pixels`.
    desc->dwWidth = DeviceWidth();
    desc->dwHeight = DeviceHeight();
    desc->dwFlags |= DDSD_LPSURFACE | DDSD_PITCH;
    desc->lPitch = pitch;
    desc->lpSurface = pixels.data() + static_cast<size_t>(area.top) * pitch +
                      static_cast<size_t>(area.left) * BytesPerPixel(format);
    locked_ = true;
    lockReadOnly_ = (flags & DDLOCK_READONLY) != 0;
    lockedRect_ = area;
    return DD_OK;
}

// The rectangle uploaded is the one Lock recorded; the argument matters only as something to pass
// on to a primary's back buffer.
HRESULT Surface::Unlock(LPRECT rect) {
    LOCKSTEP_TRACE("Surface::Unlock(%p)", static_cast<void*>(this));
    if (kind == SurfaceKind::Primary)
        return backBuffer != nullptr ? backBuffer->Unlock(rect) : DDERR_GENERIC;
    if (!locked_)
        return DDERR_NOTLOCKED;
    // Cleared before Upload, whose last step keeps the CPU copy of a surface that is still locked.
    locked_ = false;
    // After a read-only lock nothing is uploaded, so bytes changed through that pointer do not
    // reach GL.
    if (!lockReadOnly_)
        Upload(lockedRect_);
    return DD_OK;
}

namespace {

// The bilinear stretch of a rectangle of one surface's device pixels over a
// rectangle of another's. 32-bit pixels are read and written where they lie;
// others pass through 0xAARRGGBB words.
void StretchPixels(const Surface& source, const RECT& s, Surface* dest, const RECT& d) {
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sbpp = BytesPerPixel(source.format), dbpp = BytesPerPixel(dest->format);
    std::vector<uint32_t> words;
    // This stride, in words, fits only 4-byte pixels; the decoding branch below replaces it with
    // the width of its packed buffer.
    StretchSource from{nullptr, sw, sh, static_cast<size_t>(source.pitch) / 4};
    const uint8_t* sourceStart = source.pixels.data() + static_cast<size_t>(s.top) * source.pitch +
                                 static_cast<size_t>(s.left) * sbpp;
    // Only this format is read in place. Any other, even one of four bytes, goes through
    // DecodeTexel to become proper 0xAARRGGBB words.
    if (source.format == Format::ARGB8888) {
        from.words = reinterpret_cast<const uint32_t*>(sourceStart);
    } else {
        words.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                words[static_cast<size_t>(y) * sw + x] = DecodeTexel(
                    source.format, sourceStart + static_cast<size_t>(y) * source.pitch + x * sbpp);
        from.words = words.data();
        from.stride = static_cast<size_t>(sw);
    }
    uint8_t* destStart = dest->pixels.data() + static_cast<size_t>(d.top) * dest->pitch +
                         static_cast<size_t>(d.left) * dbpp;
    if (dbpp == 4) {  // the words are these pixels as they are stored
        StretchBilinear(from, reinterpret_cast<uint32_t*>(destStart), dw, dh,
                        static_cast<size_t>(dest->pitch) / 4);
        return;
    }
    // Narrower pixels cannot be written by StretchBilinear, so the result is built in a packed
    // buffer of dw x dh words and then encoded pixel by pixel.
    std::vector<uint32_t> stretched(static_cast<size_t>(dw) * static_cast<size_t>(dh));
    StretchBilinear(from, stretched.data(), dw, dh, static_cast<size_t>(dw));
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            EncodeTexel(dest->format, stretched[static_cast<size_t>(y) * dw + x],
                        destStart + static_cast<size_t>(y) * dest->pitch + x * dbpp);
}

}  // namespace

HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 sourceSurface, LPRECT sourceRect,
                     DWORD flags, LPDDBLTFX effects) {
    LOCKSTEP_TRACE("Surface::Blt(%p <- %p, flags 0x%x)", static_cast<void*>(this),
                   static_cast<void*>(sourceSurface), flags);
    auto* source = static_cast<Surface*>(sourceSurface);
    // The source's texels may be held by GL alone after an earlier upload; CopyFrom needs them in
    // `pixels`. A locked source still has them there.
    if (source != nullptr && !source->locked_)
        source->EnsureCpuCopy();
    HRESULT hr = CopyFrom(destRect, source, sourceRect, flags, effects);
    if (source != nullptr)
        source->DropCpuCopy();
    return hr;
}

// Works wholly on the CPU copies: checks both rectangles in surface pixels, converts them to
// device pixels, writes into the destination's `pixels` and uploads just that rectangle. A null
// source means a colour fill.
HRESULT Surface::CopyFrom(LPRECT destRect, Surface* source, LPRECT sourceRect, DWORD flags,
                          LPDDBLTFX effects) {
    Surface* dest = kind == SurfaceKind::Primary ? backBuffer : this;
    if (dest != nullptr && !dest->locked_)
        dest->EnsureCpuCopy();
    if (dest == nullptr || dest->pixels.empty())
        return DDERR_INVALIDPARAMS;
    RECT d = destRect != nullptr ? *destRect : WholeRect(*dest);
    if (d.left < 0 || d.top < 0 || d.right > static_cast<LONG>(dest->width) ||
        d.bottom > static_cast<LONG>(dest->height) || d.left >= d.right || d.top >= d.bottom)
        return DDERR_INVALIDPARAMS;
    d = DeviceRect(*dest, d);
    // Brings in what was drawn around the rectangle, and settles a pending resolve so that Upload
    // does not put the old samples back over the new pixels.
    dest->ReadBack();
    const int dbpp = BytesPerPixel(dest->format);
    if (source == nullptr) {
        // Without a source, the colour fill is the one operation accepted.
        if (!(flags & kBltColorFill) || effects == nullptr)
            return DDERR_INVALIDPARAMS;
        // The fill colour is already in the destination's pixel format.
        for (LONG y = d.top; y < d.bottom; ++y)
            for (LONG x = d.left; x < d.right; ++x)
                std::memcpy(&dest->pixels[static_cast<size_t>(y) * dest->pitch +
                                          static_cast<size_t>(x) * dbpp],
                            &effects->dwFillColor, static_cast<size_t>(dbpp));
        dest->Upload(d);
        return DD_OK;
    }
    // A primary has no pixels of its own; its picture is read from the back buffer, which may be
    // missing.
    if (source->kind == SurfaceKind::Primary)
        source = source->backBuffer;
    if (source == nullptr || source->pixels.empty())
        return DDERR_INVALIDPARAMS;
    RECT s = sourceRect != nullptr ? *sourceRect : WholeRect(*source);
    if (s.left < 0 || s.top < 0 || s.right > static_cast<LONG>(source->width) ||
        s.bottom > static_cast<LONG>(source->height) || s.left >= s.right || s.top >= s.bottom)
        return DDERR_INVALIDPARAMS;
    // Each edge is rounded by itself, so rectangles that share an edge still meet after scaling.
    s = DeviceRect(*source, s);
    source->ReadBack();
    const int sbpp = BytesPerPixel(source->format);
    const LONG sw = s.right - s.left, sh = s.bottom - s.top;
    const LONG dw = d.right - d.left, dh = d.bottom - d.top;
    // Source rows decoded to 0xAARRGGBB once each, not once per sample.
    auto decodeRow = [&](LONG y, std::vector<uint32_t>* out) {
        const uint8_t* in = &source->pixels[static_cast<size_t>(s.top + y) * source->pitch +
                                            static_cast<size_t>(s.left) * sbpp];
        out->resize(static_cast<size_t>(sw));
        for (LONG x = 0; x < sw; ++x)
            (*out)[static_cast<size_t>(x)] = DecodeTexel(source->format, in + x * sbpp);
    };
    // One buffer serves all rows, so it is allocated only on the first.
    std::vector<uint32_t> upper;
    // Compared in device pixels: a 64 x 64 texture copied to a 64 x 64 area at the corner of a
    // back buffer scaled by 1.5 covers 96 x 96 and is stretched. Equal sizes are copied pixel for
    // pixel, with only the format converted.
    if (sw == dw && sh == dh) {
        for (LONG y = 0; y < dh; ++y) {
            uint8_t* row = &dest->pixels[static_cast<size_t>(d.top + y) * dest->pitch +
                                         static_cast<size_t>(d.left) * dbpp];
            decodeRow(y, &upper);
            for (LONG x = 0; x < dw; ++x)
                EncodeTexel(dest->format, upper[static_cast<size_t>(x)], row + x * dbpp);
        }
        dest->Upload(d);
        return DD_OK;
    }
    StretchPixels(*source, s, dest, d);
    dest->Upload(d);
    return DD_OK;
}

// The pixels live in process memory and GL objects, so a surface is never reported lost and
// Restore has nothing to do.
HRESULT Surface::IsLost() {
    return DD_OK;
}

HRESULT Surface::Restore() {
    LOCKSTEP_TRACE("Surface::Restore(%p)", static_cast<void*>(this));
    return DD_OK;
}

}  // namespace platform
