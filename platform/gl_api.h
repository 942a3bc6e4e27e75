// The OpenGL the device draws with: desktop OpenGL 3.3 core through libepoxy, or
// OpenGL ES 3.0 as WebGL 2 when built for the browser. Everything that differs
// between the two lives behind this header, so the device, the surfaces and the
// shaders are one code for both. Only platform/ includes this.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
enum class Format;
}

namespace platform::gl {

#ifdef __EMSCRIPTEN__
inline constexpr bool kEs = true;
#else
inline constexpr bool kEs = false;
#endif
// The ES build runs in a browser: SDL's one video driver is the page's canvas,
// and there is no desktop session to look for.
inline constexpr bool kBrowser = kEs;

// ES writes streamed bytes with glBufferSubData, which waits by itself (WebGL has
// no unsynchronised maps and allows no waiting on a fence): no frame fences there.
inline constexpr bool kStreamFences = !kEs;
// ES has no base-vertex draws: indices are moved by the base on the processor.
inline constexpr bool kBaseVertexDraws = !kEs;
// ES has no glProvokingVertex: flat shading takes a triangle's last vertex there,
// so triangles are written out with Direct3D's first vertex last.
inline constexpr bool kFirstVertexProvokes = !kEs;
// The desktop and EXT names of the same enum.
inline constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
inline constexpr GLenum kClipDistance0 = 0x3000;
// glPolygonMode's modes, which ES headers leave out (WEBGL_polygon_mode uses them).
inline constexpr GLenum kPolygonPoint = 0x1B00;
inline constexpr GLenum kPolygonLine = 0x1B01;
inline constexpr GLenum kPolygonFill = 0x1B02;
// ES cannot keep a context without its window (the canvas): the context's
// window stays until the context goes.
inline constexpr bool kContextNeedsItsWindow = kEs;

// The SDL_GL_* profile and version asked for.
void SetContextVersion();
// What the context is, for the line that says it could not be made.
const char* ContextName();
// Once per new context: extensions turned on, conventions set.
void PrepareContext();
// Whether anisotropic filtering is offered.
bool HaveAnisotropyExtension();
// The renderer's name as the driver gives it (the unmasked one in a browser).
std::string RendererName();

// The lines every shader starts with; clipDistances for a vertex shader that
// writes gl_ClipDistance.
std::string ShaderPreamble(GLenum stage, bool clipDistances);

void ClearDepth(float z);
void DepthRange(float nearZ, float farZ);
// kPolygonFill, kPolygonLine or kPolygonPoint; ES draws lines where
// WEBGL_polygon_mode is offered (points as lines), and fills otherwise.
void PolygonMode(GLenum mode);
// Indexed 16-bit draw whose indices count from vertex base; on ES only with a
// base of 0 (kBaseVertexDraws says when another base can be asked for).
void DrawElementsBaseVertex(GLenum mode, GLsizei count, GLintptr offset, GLint base);
// Direct3D's border addressing: GL's border clamp, or (ES, which has none) the
// edge clamp, the nearest it has.
GLint BorderAddress();
void SamplerBorderColor(GLuint sampler, const float* rgba);

// Writes bytes at offset into the buffer bound to GL_COPY_WRITE_BUFFER without
// waiting for draws that still read other parts of it; false when it cannot.
bool WriteStreamBuffer(size_t offset, size_t bytes, const void* data);

// A texture's storage made from, and its rectangles updated from, the surface's
// own texels (rowLength texels a row; none, a store to be filled later);
// render targets get an RGBA8 store.
void TextureImage(Format format, bool renderTarget, GLsizei width, GLsizei height,
                  const uint8_t* texels);
void TextureSubImage(Format format, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLint rowLength, const uint8_t* texels);
// The bound read framebuffer as 0xAARRGGBB words, bottom GL row first.
void ReadArgb(GLsizei width, GLsizei height, uint8_t* words);

// Blits from one multisampled framebuffer to another with as many samples,
// which copy the samples as they are: desktop GL, not GL ES 3.0 (WebGL 2).
bool MultisampleBlitCopies();

// Texture-to-texture copies without drawing (glCopyImageSubData): offered by
// desktop GL 4.3 or ARB_copy_image, not by WebGL 2.
bool CopyImageOffered();
void CopyTextureImage(GLuint from, GLuint to, GLsizei width, GLsizei height);
// Reading the bound texture back in the surface's own format: desktop GL only.
bool TextureReadBackOffered();
void ReadTextureImage(Format format, uint8_t* texels);
// The query that counts shaded fragments (pipeline statistics where offered,
// else samples passed); 0 where there is none to count with.
GLenum FragmentCountQuery();
const char* FragmentCountQueryName(GLenum query);
uint64_t QueryResult(GLuint query);

}  // namespace platform::gl
