// The one OpenGL 3.3 core context behind every DirectDraw and Direct3D object,
// and the small helpers the device side shares. Only platform/ includes this.
//
// Lifetime: the context is created by the first SetCooperativeLevel and lives
// while anything holds a reference (every IDirectDraw7 holds one; surfaces hold
// their IDirectDraw7). Registry textures outlive a display reset, so a new
// IDirectDraw7 finds the same context and the old textures stay valid.
//
// The context is made on a hidden helper window of its own and then made
// current on the show's window, so destroying the show's window before the
// last texture is released leaves a drawable to delete GL objects on.
#pragma once

#include <SDL.h>

#include "platform/gl_api.h"

#include <cstdio>

#include "platform/trace.h"

namespace platform::gl {

// Initialises SDL's video and loads the GL library once for the whole
// process; false when there is no video. Neither is unloaded again: unloading
// the GL driver leaves its remaining allocations to LeakSanitizer as leaks it
// cannot trace.
bool HoldVideo();
// Whether the environment variable is set to something.
bool EnvironmentSet(const char* name);

// Sets the SDL_GL_* attributes every GL window must be created with.
void SetWindowAttributes();

// Adds a reference to the context, creating it when there is none; window is
// the show's SDL window (may be null). False when no context can be made.
bool AcquireContext(SDL_Window* window);
void ReleaseContext();
bool HaveContext();
// Makes the context current on the show's window (or the helper when none).
void MakeCurrent();
// The swap interval DisplayOptions::vsync asks for, on the current window.
void SetSwapInterval();
// The show's window is about to go: move the context to the helper window.
// True when the context keeps the window instead (where a context cannot
// outlive its window): the caller then hides it rather than destroying it, and
// the context destroys it when it goes.
bool ForgetWindow(SDL_Window* window);
// The window frames are presented into, or null (hidden, or gone).
SDL_Window* PresentWindow();

// Whether GL_EXT_texture_filter_anisotropic (or GL 4.6) is there.
bool HaveAnisotropy();
// Whether Direct3D's anisotropic filters are drawn anisotropic: where GL has it
// and the renderer is not a software rasteriser (llvmpipe, softpipe), whose
// anisotropic sampling costs several times plain linear for a difference hardly
// seen at MAXANISOTROPY 2. LOCKSTEP_ANISOTROPY=on or off decides instead.
bool UseAnisotropy();
// Whether glCopyImageSubData is there (GL 4.3 or GL_ARB_copy_image).
bool HaveCopyImage();
// Whether a texture's texels can be read back (glGetTexImage: desktop GL).
bool HaveTextureReadBack();
// Whether GL_RENDERER names a software rasteriser.
bool SoftwareRenderer();

// The GL state both the surfaces and the device change, cached so that a call
// that would change nothing is skipped. Everything that binds or enables goes
// through here; after a new context the cache starts from GL's defaults.
struct StateCache {
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint arrayBuffer = 0;
    GLenum activeUnit = 0;
    GLuint textures[8] = {};
    GLuint samplers[8] = {};
    bool scissor = false;
    bool blend = false;
    bool depthTest = false;
    bool stencilTest = false;
    bool cullFace = false;
    bool colorMask[4] = {true, true, true, true};
    bool depthMask = true;
    GLuint stencilWriteMask = 0xFFFFFFFFu;
    GLint scissorBox[4] = {-1, -1, -1, -1};
    GLint viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {0.0f, 1.0f};
    GLenum blendSource = GL_ONE, blendDest = GL_ZERO;
    GLenum depthFunc = GL_LESS;
    GLenum cullFaceMode = GL_BACK;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    GLuint stencilMask = 0xFFFFFFFFu;
    GLenum stencilOps[3] = {GL_KEEP, GL_KEEP, GL_KEEP};
    unsigned clipDistances = 0;
    // How many GL calls the cache skipped and made (for the trace and tests).
    unsigned long skipped = 0;
    unsigned long made = 0;

    void BindDrawFramebuffer(GLuint framebuffer);
    void BindReadFramebuffer(GLuint framebuffer);
    void UseProgram(GLuint name);
    void BindVertexArray(GLuint name);
    void BindArrayBuffer(GLuint name);
    void BindTexture(unsigned unit, GLuint name);
    void BindSampler(unsigned unit, GLuint name);
    void Enable(GLenum capability, bool on);
    void ColorMask(bool r, bool g, bool b, bool a);
    void DepthMask(bool on);
    void StencilWriteMask(GLuint mask);
    void Scissor(GLint x, GLint y, GLint width, GLint height);
    void Viewport(GLint x, GLint y, GLint width, GLint height);
    void DepthRange(float nearZ, float farZ);
    void BlendFunc(GLenum source, GLenum dest);
    void DepthFunc(GLenum func);
    void CullFace(GLenum mode);
    void StencilFunc(GLenum func, GLint ref, GLuint mask);
    void StencilOp(GLenum fail, GLenum depthFail, GLenum pass);
    void ClipDistances(unsigned mask);
};

StateCache& Cache();
// A texture or framebuffer is being deleted: forget it wherever it is bound.
void ForgetTexture(GLuint name);
void ForgetFramebuffer(GLuint name);

}  // namespace platform::gl
