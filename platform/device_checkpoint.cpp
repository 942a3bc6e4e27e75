// Checkpoints of the device: its state tables copied as they are, and each
// drawn-into surface's pixels blitted into a GL object of the same format and
// size, and blitted back.
#include "platform/device_checkpoint.h"

#include <cstring>
#include <vector>

#include "platform/device.h"
#include "platform/draw_batch.h"
#include "platform/gl_api.h"
#include "platform/surface.h"

namespace platform {

// ---------------------------------------------------------------- the tables

void Device::States::Drop() {
    // Each pointer is cleared once released, so a second Drop does nothing. SaveStates drops
    // before it fills, and the destructor drops once more.
    if (target != nullptr)
        target->Release();
    target = nullptr;
    for (Surface*& texture : textures) {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
}

void Device::SaveStates(States* states) {
    FlushBatch();
    // References from an earlier save go first, or refilling the same States would leak them. The
    // target is taken to be non-null; a stage may have no texture.
    states->Drop();
    states->target = target_;
    target_->AddRef();
    for (DWORD stage = 0; stage < D3DMAXTEXTURESTAGES; ++stage) {
        states->textures[stage] = textures_[stage];
        if (textures_[stage] != nullptr)
            textures_[stage]->AddRef();
    }
    std::memcpy(states->renderStates, renderStates_, sizeof renderStates_);
    std::memcpy(states->stageStates, stageStates_, sizeof stageStates_);
    states->world = world_;
    states->view = view_;
    states->projection = projection_;
    states->material = material_;
    states->viewport = viewport_;
    states->lights = lights_;
    std::memcpy(states->clipPlanes, clipPlanes_, sizeof clipPlanes_);
}

void Device::RestoreStates(const States& states) {
    FlushBatch();
    // The target and textures go through the device's setters, and the plain tables are copied
    // afterwards, so the saved values stand whatever the setters did to them. A plain copy marks
    // nothing as changed; ForgetGlState at the end does that for all groups at once.
    SetRenderTarget(states.target, 0);
    for (DWORD stage = 0; stage < D3DMAXTEXTURESTAGES; ++stage)
        SetTexture(stage, states.textures[stage]);
    std::memcpy(renderStates_, states.renderStates, sizeof renderStates_);
    std::memcpy(stageStates_, states.stageStates, sizeof stageStates_);
    world_ = states.world;
    view_ = states.view;
    projection_ = states.projection;
    material_ = states.material;
    viewport_ = states.viewport;
    lights_ = states.lights;
    std::memcpy(clipPlanes_, states.clipPlanes, sizeof clipPlanes_);
    ForgetGlState();
}

void Device::ForgetGlState() {
    FlushBatch();
    dirty_ = kDirtyAll;
    normalMatrixStale_ = true;
    keyDirty_ = true;
    // Both go back to the values a new device starts with, so neither the last vertex format nor
    // the last framebuffer is taken as still current.
    lastFvf_ = 0xFFFFFFFFu;
    lastFramebuffer_ = 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- the pictures

namespace {

// A surface's pixels kept in GL: a colour texture for what the device draws
// colours into, a depth(-stencil) renderbuffer for a Z-buffer.
struct PictureCopy {
    // The surface is named by serial, not by pointer, since it may be gone by the time of a
    // restore. Copying a PictureCopy copies only GL names; the objects live until FreeCopy, which
    // Kept calls for each picture.
    uint64_t serial = 0;
    bool colour = false;
    GLsizei width = 0, height = 0;
    GLsizei samples = 0;
    // A renderbuffer for colour and depth alike, attached to the framebuffer below so that it can
    // be blitted to and from.
    GLuint object = 0;
    GLuint framebuffer = 0;
    DepthContents depth;
    size_t bytes = 0;
};

// The buffers a blit of this surface moves. They must agree with the internal format chosen in
// MakeCopyObject: Depth16 has no stencil, while other Z-buffers are copied with theirs.
GLbitfield CopyBits(const Surface& surface) {
    if (surface.kind != SurfaceKind::ZBuffer)
        return GL_COLOR_BUFFER_BIT;
    if (surface.format == Format::Depth16)
        return GL_DEPTH_BUFFER_BIT;
    return GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
}

GLenum DepthAttachment(const Surface& surface) {
    return surface.format == Format::Depth16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
}

// A framebuffer with a depth attachment alone reads and draws no colour;
// without saying so it is incomplete, and a blit through it does nothing.
void WithoutColour(GLuint framebuffer) {
    const GLenum none = GL_NONE;
    // glDrawBuffers acts on the framebuffer bound for drawing and glReadBuffer on the one bound
    // for reading, so it is bound as both, and stays so on return.
    gl::Cache().BindDrawFramebuffer(framebuffer);
    glDrawBuffers(1, &none);
    gl::Cache().BindReadFramebuffer(framebuffer);
    glReadBuffer(GL_NONE);
}

// A framebuffer holding the surface's own pixels: a render target's own, or,
// for a Z-buffer, a scratch one with the renderbuffer as its only attachment.
GLuint SurfaceFramebuffer(Surface& surface, GLuint* scratch) {
    // For a render target *scratch is left alone. For a Z-buffer it receives a new name that the
    // caller must delete, so callers start it at 0 to tell the two cases apart.
    if (surface.kind != SurfaceKind::ZBuffer)
        return surface.Framebuffer();
    glGenFramebuffers(1, scratch);
    gl::Cache().BindDrawFramebuffer(*scratch);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, DepthAttachment(surface), GL_RENDERBUFFER,
                              surface.depthBuffer);
    WithoutColour(*scratch);
    return *scratch;
}

void MakeCopyObject(Surface& surface, PictureCopy* copy) {
    copy->serial = surface.serial;
    copy->colour = surface.kind != SurfaceKind::ZBuffer;
    copy->width = static_cast<GLsizei>(surface.DeviceWidth());
    copy->height = static_cast<GLsizei>(surface.DeviceHeight());
    copy->depth = surface.depth;
    // Zero samples asks GL for plain single-sampled storage: a surface that reports 1 gets 0, one
    // that reports 4 gets 4.
    copy->samples = surface.Samples() > 1 ? surface.Samples() : 0;
    glGenFramebuffers(1, &copy->framebuffer);
    glGenRenderbuffers(1, &copy->object);
    glBindRenderbuffer(GL_RENDERBUFFER, copy->object);
    GLenum internal = copy->colour                        ? GL_RGBA8
                      : surface.format == Format::Depth16 ? GL_DEPTH_COMPONENT16
                                                          : GL_DEPTH24_STENCIL8;
    // A multisampled picture is copied sample for sample into one with as
    // many samples, so that what is drawn over it after a restore resolves
    // as it would have.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, copy->samples, internal, copy->width,
                                     copy->height);
    gl::Cache().BindDrawFramebuffer(copy->framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                              copy->colour ? GL_COLOR_ATTACHMENT0 : DepthAttachment(surface),
                              GL_RENDERBUFFER, copy->object);
    if (!copy->colour)
        WithoutColour(copy->framebuffer);
    // An estimate at four bytes a sample for every format: 640 by 480 gives 1,228,800 bytes, and
    // 4,915,200 with four samples.
    copy->bytes = static_cast<size_t>(copy->width) * static_cast<size_t>(copy->height) * 4 *
                  static_cast<size_t>(copy->samples > 1 ? copy->samples : 1);
}

// Blits are cut by the scissor box; nothing else of the device's state
// touches them.
void Blit(GLuint from, GLuint to, GLsizei width, GLsizei height, GLbitfield bits) {
    gl::Cache().Enable(GL_SCISSOR_TEST, false);
    gl::Cache().BindReadFramebuffer(from);
    gl::Cache().BindDrawFramebuffer(to);
    // GL takes only GL_NEAREST for depth and stencil, and a multisampled blit may not scale. Both
    // rectangles are the same, as the copy was made at the surface's device size.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, bits, GL_NEAREST);
}

void FreeCopy(PictureCopy* copy) {
    if (copy->framebuffer != 0) {
        // GL may hand out a deleted name again, so the state cache lets go of it before it is
        // deleted.
        gl::ForgetFramebuffer(copy->framebuffer);
        glDeleteFramebuffers(1, &copy->framebuffer);
    }
    if (copy->object != 0)
        glDeleteRenderbuffers(1, &copy->object);
    *copy = PictureCopy{};
}

// The layer's own device behind the interface, or null for another's.
Device* OwnDevice(IDirect3DDevice7* device) {
    // Addresses are compared instead of cast, as another implementation's object must not be used
    // as a Device. Null matches no live device and gives null.
    for (Device* own : LiveDevices())
        if (static_cast<IDirect3DDevice7*>(own) == device)
            return own;
    return nullptr;
}

Surface* FindSurface(uint64_t serial) {
    for (Surface* surface : DrawnSurfaces())
        if (surface->serial == serial)
            return surface;
    return nullptr;
}

}  // namespace

struct DeviceCheckpoint::Kept {
    Device::States states;
    std::vector<PictureCopy> pictures;
    uint64_t device = 0;

    // Deleting GL objects needs the context current. The surfaces held in states are released
    // after this body, when the members are destroyed.
    ~Kept() {
        gl::MakeCurrent();
        for (PictureCopy& copy : pictures)
            FreeCopy(&copy);
    }
};

// Defined here, where Kept is complete, because destroying the unique_ptr needs the full type.
DeviceCheckpoint::DeviceCheckpoint() = default;
DeviceCheckpoint::~DeviceCheckpoint() = default;

void DeviceCheckpoint::Clear() {
    kept_.reset();
}

bool DeviceCheckpoint::Valid() const {
    if (kept_ == nullptr)
        return false;
    // One lost surface makes the whole checkpoint unusable. Surfaces made since it was taken are
    // not looked at, and Restore leaves their pixels alone.
    for (const PictureCopy& copy : kept_->pictures)
        if (FindSurface(copy.serial) == nullptr)
            return false;
    return true;
}

size_t DeviceCheckpoint::Bytes() const {
    size_t bytes = 0;
    if (kept_ != nullptr)
        for (const PictureCopy& copy : kept_->pictures)
            bytes += copy.bytes;
    return bytes;
}

bool DeviceCheckpoint::Take(IDirect3DDevice7* device) {
    // The former checkpoint goes first, so a failed Take leaves nothing kept. The new one is built
    // apart and moved in only when complete.
    kept_.reset();
    Device* own = OwnDevice(device);
    if (own == nullptr)
        return false;
    if (!gl::MultisampleBlitCopies())
        for (Surface* surface : DrawnSurfaces())
            if (surface->Samples() > 1)
                return false;
    // Without this the pictures would lack draws still waiting in a batch.
    FlushPendingDraws();
    gl::MakeCurrent();
    auto kept = std::make_unique<Kept>();
    own->SaveStates(&kept->states);
    for (Surface* surface : DrawnSurfaces()) {
        PictureCopy copy;
        MakeCopyObject(*surface, &copy);
        GLuint scratch = 0;
        GLuint from = SurfaceFramebuffer(*surface, &scratch);
        Blit(from, copy.framebuffer, copy.width, copy.height, CopyBits(*surface));
        if (scratch != 0) {
            gl::ForgetFramebuffer(scratch);
            glDeleteFramebuffers(1, &scratch);
        }
        kept->pictures.push_back(copy);
    }
    // The blits bound other framebuffers and turned the scissor test off, so the device has to
    // send its state again.
    own->ForgetGlState();
    kept_ = std::move(kept);
    return true;
}

bool DeviceCheckpoint::Restore(IDirect3DDevice7* device) const {
    Device* own = OwnDevice(device);
    if (own == nullptr || !Valid())
        return false;
    FlushPendingDraws();
    gl::MakeCurrent();
    for (const PictureCopy& copy : kept_->pictures) {
        Surface* surface = FindSurface(copy.serial);
        GLuint scratch = 0;
        GLuint to = SurfaceFramebuffer(*surface, &scratch);
        Blit(copy.framebuffer, to, copy.width, copy.height, CopyBits(*surface));
        if (scratch != 0) {
            gl::ForgetFramebuffer(scratch);
            glDeleteFramebuffers(1, &scratch);
        }
        if (copy.colour)
            surface->MarkDrawn();
        else
            surface->depth = copy.depth;
    }
    // Follows the blits because it ends by marking all GL state to be sent again. The marks are
    // used only at the next draw, so they cover the refreshes below as well.
    own->RestoreStates(kept_->states);
    for (const PictureCopy& copy : kept_->pictures)
        if (copy.colour)
            FindSurface(copy.serial)->RefreshSampledCopy();
    return true;
}

}  // namespace platform
