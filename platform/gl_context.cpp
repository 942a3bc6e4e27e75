// The shared OpenGL context: created on a hidden helper window, current on the
// show's window while there is one. See gl_context.h for the lifetime rules.
#include "platform/gl_context.h"
#include "platform/report.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gl_stats.h"
#include "platform/options.h"
#include "platform/program_cache.h"
#include "platform/raster_threads.h"

namespace platform::gl {
namespace {

struct ContextState {
    SDL_GLContext context = nullptr;
    SDL_Window* helper = nullptr;
    SDL_Window* window = nullptr;
    int references = 0;
    bool anisotropy = false;
    bool software = false;
    bool useAnisotropy = false;
    bool copyImage = false;
};

// Decided once per context: the sampler set-up reads it at every filter change.
bool DecideAnisotropy(bool available, bool software) {
    if (!available)
        return false;
    const char* forced = std::getenv("LOCKSTEP_ANISOTROPY");
    if (forced != nullptr && std::strcmp(forced, "on") == 0)
        return true;
    if (forced != nullptr && std::strcmp(forced, "off") == 0)
        return false;
    return !software;
}

ContextState& State() {
    static ContextState state;
    return state;
}

}  // namespace

bool HoldVideo() {
    static bool held = false;
    if (!held) {
        ChooseRasterThreads();
        const bool hidden = GetDisplayOptions().hidden;
        if (!kBrowser && !EnvironmentSet("SDL_VIDEODRIVER") && !EnvironmentSet("DISPLAY") &&
            !EnvironmentSet("WAYLAND_DISPLAY"))
            // No desktop session to connect to: trying X11 and Wayland would
            // only print their libraries' complaints. A visible run may still
            // have a console screen; what else is left is off screen.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, hidden ? "offscreen" : "kmsdrm,offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // A hidden run needs no screen: without one, render off screen
            // rather than fail.
            if (!hidden || !SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen") ||
                SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                platform::Report(platform::kSubjectVideo, "none available: %s", SDL_GetError());
                return false;
            }
        }
        // Each GL window holds the GL library and the last one to go unloads
        // it; one hold of our own keeps the driver for the whole process.
        if (SDL_GL_LoadLibrary(nullptr) != 0)
            platform::Report(platform::kSubjectOpenGL, "no library: %s", SDL_GetError());
        held = true;
    }
    return true;
}

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

void SetWindowAttributes() {
    SetContextVersion();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The device draws into framebuffers of its own; the window only receives
    // the finished picture, so it needs neither depth nor stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

bool AcquireContext(SDL_Window* window) {
    ContextState& s = State();
    if (s.context == nullptr) {
        if (!HoldVideo())
            return false;
        SetWindowAttributes();
        SDL_Window* drawable = window;
        if constexpr (kContextNeedsItsWindow) {
            // The browser has one canvas: a second window would take its events.
            if (window == nullptr) {
                platform::Report(platform::kSubjectOpenGL, "a %s context needs the show's window",
                                 ContextName());
                return false;
            }
        } else {
            s.helper = SDL_CreateWindow("lockstep-gl", 0, 0, 16, 16,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (s.helper == nullptr) {
                platform::Report(platform::kSubjectOpenGL, "no window for a context: %s",
                                 SDL_GetError());
                return false;
            }
            drawable = s.helper;
        }
        s.context = SDL_GL_CreateContext(drawable);
        if (s.context == nullptr) {
            platform::Report(platform::kSubjectOpenGL, "no %s context: %s", ContextName(),
                             SDL_GetError());
            if (s.helper != nullptr)
                SDL_DestroyWindow(s.helper);
            s.helper = nullptr;
            return false;
        }
        PrepareContext();
        s.anisotropy = HaveAnisotropyExtension();
        const std::string renderer = RendererName();
        s.software = renderer.find("llvmpipe") != std::string::npos ||
                     renderer.find("softpipe") != std::string::npos ||
                     renderer.find("SwiftShader") != std::string::npos;
        s.useAnisotropy = DecideAnisotropy(s.anisotropy, s.software);
        s.copyImage = CopyImageOffered();
        Cache() = StateCache{};
        LOCKSTEP_TRACE("context: %s, %s, anisotropic filtering %s", renderer.c_str(),
                       reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                       s.useAnisotropy ? "on" : "off");
    }
    ++s.references;
    if (window != nullptr)
        s.window = window;
    MakeCurrent();
    return true;
}

bool HaveContext() {
    return State().context != nullptr;
}

void ReleaseContext() {
    ContextState& s = State();
    if (s.references <= 0)
        return;
    if (--s.references > 0)
        return;
    // The shader variants live as long as the context; delete them on it.
    MakeCurrent();
    DeletePrograms();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(s.context);
    if (s.helper != nullptr)
        SDL_DestroyWindow(s.helper);
    s = ContextState{};
}

void MakeCurrent() {
    ContextState& s = State();
    if (s.context == nullptr)
        return;
    SDL_Window* target = s.window != nullptr ? s.window : s.helper;
    if (SDL_GL_GetCurrentContext() == s.context && SDL_GL_GetCurrentWindow() == target)
        return;
    if (SDL_GL_MakeCurrent(target, s.context) != 0 && target != s.helper) {
        // A window whose configuration does not fit: draw on the helper and
        // present nothing rather than lose the context.
        s.window = nullptr;
        SDL_GL_MakeCurrent(s.helper, s.context);
        return;
    }
    if (target != s.helper && !GetDisplayOptions().hidden)
        SetSwapInterval();
}

void SetSwapInterval() {
    // GLX and EGL keep the interval with the drawable that is current, so it
    // is set each time the show's window becomes current. Adaptive (late
    // frames are shown at once rather than a whole retrace later) where the
    // driver has it.
    int asked = GetDisplayOptions().vsync ? -1 : 0;
    bool taken = SDL_GL_SetSwapInterval(asked) == 0;
    if (!taken && asked == -1) {
        asked = 1;
        taken = SDL_GL_SetSwapInterval(1) == 0;
    }
    LOCKSTEP_TRACE("swap interval %d asked, %d in use%s", asked, SDL_GL_GetSwapInterval(),
                   taken ? "" : " (the driver has no swap control)");
}

bool ForgetWindow(SDL_Window* window) {
    ContextState& s = State();
    if (s.context == nullptr || s.window != window)
        return false;
    s.window = nullptr;
    if constexpr (kContextNeedsItsWindow) {
        s.helper = window;
        return true;
    }
    SDL_GL_MakeCurrent(s.helper, s.context);
    return false;
}

SDL_Window* PresentWindow() {
    const ContextState& s = State();
    if (GetDisplayOptions().hidden)
        return nullptr;
    return s.window;
}

bool HaveAnisotropy() {
    return State().anisotropy;
}

bool SoftwareRenderer() {
    return State().software;
}

bool HaveCopyImage() {
    return State().copyImage;
}

bool HaveTextureReadBack() {
    return State().context != nullptr && TextureReadBackOffered();
}

bool UseAnisotropy() {
    return State().useAnisotropy;
}

StateCache& Cache() {
    static StateCache cache;
    return cache;
}

void ForgetTexture(GLuint name) {
    for (GLuint& bound : Cache().textures)
        if (bound == name)
            bound = 0;
}

void ForgetFramebuffer(GLuint name) {
    StateCache& c = Cache();
    if (c.drawFramebuffer == name)
        c.drawFramebuffer = 0;
    if (c.readFramebuffer == name)
        c.readFramebuffer = 0;
}

// Each setter compares with what GL was last told and calls only on a change.
#define LOCKSTEP_CACHED(condition, call) \
    do {                                 \
        if (condition) {                 \
            ++skipped;                   \
            return;                      \
        }                                \
        ++made;                          \
        call;                            \
    } while (0)

void StateCache::BindDrawFramebuffer(GLuint framebuffer) {
    LOCKSTEP_CACHED(
        drawFramebuffer == framebuffer,
        (glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer), drawFramebuffer = framebuffer));
}
void StateCache::BindReadFramebuffer(GLuint framebuffer) {
    LOCKSTEP_CACHED(
        readFramebuffer == framebuffer,
        (glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer), readFramebuffer = framebuffer));
}
void StateCache::UseProgram(GLuint name) {
    LOCKSTEP_CACHED(program == name, (glUseProgram(name), program = name));
}
void StateCache::BindVertexArray(GLuint name) {
    LOCKSTEP_CACHED(vertexArray == name, (glBindVertexArray(name), vertexArray = name));
}
void StateCache::BindArrayBuffer(GLuint name) {
    LOCKSTEP_CACHED(arrayBuffer == name, (glBindBuffer(GL_ARRAY_BUFFER, name), arrayBuffer = name));
}
void StateCache::BindTexture(unsigned unit, GLuint name) {
    if (textures[unit] == name) {
        ++skipped;
        return;
    }
    if (activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        activeUnit = unit;
    }
    ++made;
    glBindTexture(GL_TEXTURE_2D, name);
    textures[unit] = name;
}
void StateCache::BindSampler(unsigned unit, GLuint name) {
    LOCKSTEP_CACHED(samplers[unit] == name, (glBindSampler(unit, name), samplers[unit] = name));
}
void StateCache::Enable(GLenum capability, bool on) {
    bool* flag = nullptr;
    switch (capability) {
        case GL_SCISSOR_TEST:
            flag = &scissor;
            break;
        case GL_BLEND:
            flag = &blend;
            break;
        case GL_DEPTH_TEST:
            flag = &depthTest;
            break;
        case GL_STENCIL_TEST:
            flag = &stencilTest;
            break;
        case GL_CULL_FACE:
            flag = &cullFace;
            break;
        default:
            break;
    }
    if (flag != nullptr && *flag == on) {
        ++skipped;
        return;
    }
    ++made;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    if (flag != nullptr)
        *flag = on;
}
void StateCache::ColorMask(bool r, bool g, bool b, bool a) {
    LOCKSTEP_CACHED(
        colorMask[0] == r && colorMask[1] == g && colorMask[2] == b && colorMask[3] == a,
        (glColorMask(r, g, b, a), colorMask[0] = r, colorMask[1] = g, colorMask[2] = b,
         colorMask[3] = a));
}
void StateCache::DepthMask(bool on) {
    LOCKSTEP_CACHED(depthMask == on, (glDepthMask(on ? GL_TRUE : GL_FALSE), depthMask = on));
}
void StateCache::StencilWriteMask(GLuint mask) {
    LOCKSTEP_CACHED(stencilWriteMask == mask, (glStencilMask(mask), stencilWriteMask = mask));
}
void StateCache::Scissor(GLint x, GLint y, GLint width, GLint height) {
    LOCKSTEP_CACHED(scissorBox[0] == x && scissorBox[1] == y && scissorBox[2] == width &&
                        scissorBox[3] == height,
                    (glScissor(x, y, width, height), scissorBox[0] = x, scissorBox[1] = y,
                     scissorBox[2] = width, scissorBox[3] = height));
}
void StateCache::Viewport(GLint x, GLint y, GLint width, GLint height) {
    LOCKSTEP_CACHED(
        viewport[0] == x && viewport[1] == y && viewport[2] == width && viewport[3] == height,
        (glViewport(x, y, width, height), viewport[0] = x, viewport[1] = y, viewport[2] = width,
         viewport[3] = height));
}
void StateCache::DepthRange(float nearZ, float farZ) {
    LOCKSTEP_CACHED(depthRange[0] == nearZ && depthRange[1] == farZ,
                    (gl::DepthRange(nearZ, farZ), depthRange[0] = nearZ, depthRange[1] = farZ));
}
void StateCache::BlendFunc(GLenum source, GLenum dest) {
    LOCKSTEP_CACHED(blendSource == source && blendDest == dest,
                    (glBlendFunc(source, dest), blendSource = source, blendDest = dest));
}
void StateCache::DepthFunc(GLenum func) {
    LOCKSTEP_CACHED(depthFunc == func, (glDepthFunc(func), depthFunc = func));
}
void StateCache::CullFace(GLenum mode) {
    LOCKSTEP_CACHED(cullFaceMode == mode, (glCullFace(mode), cullFaceMode = mode));
}
void StateCache::StencilFunc(GLenum func, GLint ref, GLuint mask) {
    LOCKSTEP_CACHED(
        stencilFunc == func && stencilRef == ref && stencilMask == mask,
        (glStencilFunc(func, ref, mask), stencilFunc = func, stencilRef = ref, stencilMask = mask));
}
void StateCache::StencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
    LOCKSTEP_CACHED(stencilOps[0] == fail && stencilOps[1] == depthFail && stencilOps[2] == pass,
                    (glStencilOp(fail, depthFail, pass), stencilOps[0] = fail,
                     stencilOps[1] = depthFail, stencilOps[2] = pass));
}
void StateCache::ClipDistances(unsigned mask) {
    if (clipDistances == mask) {
        ++skipped;
        return;
    }
    ++made;
    for (unsigned i = 0; i < 8; ++i) {
        bool want = (mask >> i) & 1u;
        if (want != (((clipDistances >> i) & 1u) != 0)) {
            if (want)
                glEnable(kClipDistance0 + i);
            else
                glDisable(kClipDistance0 + i);
        }
    }
    clipDistances = mask;
}

}  // namespace platform::gl

namespace platform {

GlCallCounts GetGlCallCounts() {
    const gl::StateCache& c = gl::Cache();
    return GlCallCounts{c.made, c.skipped};
}

}  // namespace platform
