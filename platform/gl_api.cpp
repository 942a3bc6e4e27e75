// Desktop OpenGL 3.3 core and OpenGL ES 3.0 (WebGL 2) side by side; see
// gl_api.h. Each function has its two forms next to each other.
#include "platform/gl_api.h"

#include <cstring>
#include <vector>

#include "platform/pixel_format.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

// WebGL 2 reaches these only through its extension objects, which the GL
// library of this emscripten does not wrap.
EM_JS(void, lockstep_polygon_mode, (int face, int mode), {
    var ext = GLctx.getExtension('WEBGL_polygon_mode');
    if (ext)
        ext.polygonModeWEBGL(face, mode);
});
// A missing extension gives an empty string. stringToUTF8 cuts a longer name to fit size,
// terminator included.
EM_JS(int, lockstep_unmasked_renderer, (char* out, int size), {
    var ext = GLctx.getExtension('WEBGL_debug_renderer_info');
    var name = ext ? GLctx.getParameter(ext.UNMASKED_RENDERER_WEBGL) : "";
    stringToUTF8(String(name), out, size);
    return 1;
});
#endif

namespace platform::gl {
namespace {

#ifdef __EMSCRIPTEN__
// Both stay false until PrepareContext has asked the browser for the extensions.
bool gPolygonMode = false;
bool gAnisotropy = false;

// The conversions ES needs: it uploads and reads RGBA bytes and 5-5-5-1 words
// only, where the surfaces keep Direct3D's BGRA words and 1-5-5-5 words.
std::vector<uint8_t>& Scratch() {
    // One buffer serves every conversion, so a pointer from ConvertRows holds only until the next
    // call.
    static std::vector<uint8_t> scratch;
    return scratch;
}

// bytes is the size of one texel, the same before and after conversion.
struct EsFormat {
    GLenum internalFormat, format, type;
    int bytes;
};

EsFormat EsFormatOf(Format format) {
    switch (format) {
        case Format::RGB565:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
        case Format::ARGB1555:
        case Format::XRGB1555:
            return {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2};
        default:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    }
}

// Rows of the surface's texels as ES takes them; formats without alpha get
// opaque alpha here, as the desktop's swizzle gives them.
const uint8_t* ConvertRows(Format format, GLsizei width, GLsizei height, GLint rowLength,
                           const uint8_t* texels) {
    const EsFormat es = EsFormatOf(format);
    const bool alpha = HasAlpha(format);
    std::vector<uint8_t>& out = Scratch();
    out.resize(static_cast<size_t>(width) * height * es.bytes);
    for (GLsizei y = 0; y < height; ++y) {
        // rowLength counts texels, not bytes, and may exceed width, while the output is packed.
        // With 4-byte texels, a width of 2 and a rowLength of 8, row 1 is read at byte 32 and
        // written at byte 8.
        const uint8_t* row = texels + static_cast<size_t>(y) * rowLength * es.bytes;
        uint8_t* to = out.data() + static_cast<size_t>(y) * width * es.bytes;
        // 5-6-5 words have the same layout on both sides, so the row is copied whole.
        if (format == Format::RGB565) {
            std::memcpy(to, row, static_cast<size_t>(width) * 2);
            continue;
        }
        for (GLsizei x = 0; x < width; ++x) {
            if (es.bytes == 2) {
                uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                uint16_t a = alpha ? static_cast<uint16_t>(v >> 15) : 1;
                // Moves alpha from the top bit to the bottom and the colours up by one. Opaque red
                // 0xFC00 becomes 0xF801; the cast drops the old alpha bit.
                uint16_t w = static_cast<uint16_t>((v << 1) | a);
                std::memcpy(to + 2 * x, &w, 2);
            } else {
                const uint8_t* p = row + 4 * x;
                uint8_t* q = to + 4 * x;
                // Blue and red change places: bytes 10, 20, 30, 40 become 30, 20, 10, 40 when the
                // format has alpha.
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                q[3] = alpha ? p[3] : 0xFF;
            }
        }
    }
    return out.data();
}
#else
struct DesktopFormat {
    GLenum internalFormat, format, type;
};

// Desktop GL reads Direct3D's words as they are: the BGRA order with the _REV types puts alpha in
// the top bits, so no texel is converted on the processor.
DesktopFormat DesktopFormatOf(Format format) {
    switch (format) {
        case Format::RGB565:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case Format::ARGB1555:
        case Format::XRGB1555:
            return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        default:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__

void SetContextVersion() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

const char* ContextName() {
    return "WebGL 2 (OpenGL ES 3.0)";
}

void PrepareContext() {
    // Needs the context to be current already. WebGL extensions have to be enabled before use, and
    // the two results kept here steer PolygonMode and HaveAnisotropyExtension.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
    emscripten_webgl_enable_extension(context, "WEBGL_clip_cull_distance");
    gPolygonMode = emscripten_webgl_enable_extension(context, "WEBGL_polygon_mode");
    gAnisotropy = emscripten_webgl_enable_extension(context, "EXT_texture_filter_anisotropic");
    emscripten_webgl_enable_extension(context, "WEBGL_debug_renderer_info");
    // Rows are packed without padding. Three 16-bit texels take 6 bytes, where GL's default
    // alignment of 4 would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

bool HaveAnisotropyExtension() {
    return gAnisotropy;
}

std::string RendererName() {
    char name[256] = {};
    lockstep_unmasked_renderer(name, sizeof name);
    return name;
}

std::string ShaderPreamble(GLenum stage, bool clipDistances) {
    // GLSL wants the version line before anything else, and extension lines before the code.
    std::string s = "#version 300 es\n";
    if (clipDistances)
        s += "#extension GL_ANGLE_clip_cull_distance : require\n";
    // ES gives fragment shaders no default float precision, and samplers default to low precision,
    // so all are stated.
    s += "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
    return s;
}

void ClearDepth(float z) {
    glClearDepthf(z);
}

void DepthRange(float nearZ, float farZ) {
    glDepthRangef(nearZ, farZ);
}

void PolygonMode(GLenum mode) {
    // Without the extension polygons stay filled. With it, each mode other than fill draws as
    // lines.
    if (gPolygonMode)
        lockstep_polygon_mode(GL_FRONT_AND_BACK,
                              mode == kPolygonFill ? kPolygonFill : kPolygonLine);
}

// ES 3.0 has no base-vertex draw, so only base 0 draws here. For another base nothing is drawn,
// and the indices have to be moved before they reach GL.
void DrawElementsBaseVertex(GLenum mode, GLsizei count, GLintptr offset, GLint base) {
    if (base == 0)
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
}

// ES 3.0 has no border clamp, so the edge texel is repeated instead. That leaves
// SamplerBorderColor nothing to set.
GLint BorderAddress() {
    return GL_CLAMP_TO_EDGE;
}

void SamplerBorderColor(GLuint sampler, const float* rgba) {}

bool WriteStreamBuffer(size_t offset, size_t bytes, const void* data) {
    // WebGL cannot map buffers. This call keeps its order with earlier draws, so they still see
    // the old bytes. The target buffer has to be bound to GL_COPY_WRITE_BUFFER.
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(bytes), data);
    return true;
}

void TextureImage(Format format, bool renderTarget, GLsizei width, GLsizei height,
                  const uint8_t* texels) {
    // A render target is RGBA8 whatever its surface format.
    EsFormat es =
        renderTarget ? EsFormat{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4} : EsFormatOf(format);
    // A render target's texels are drawn, not uploaded; its store starts empty.
    const uint8_t* data = renderTarget || texels == nullptr
                              ? nullptr
                              : ConvertRows(format, width, height, width, texels);
    // Null data still allocates the texture's store.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(es.internalFormat), width, height, 0,
                 es.format, es.type, data);
}

void TextureSubImage(Format format, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLint rowLength, const uint8_t* texels) {
    const EsFormat es = EsFormatOf(format);
    const uint8_t* data = ConvertRows(format, width, height, rowLength, texels);
    // ConvertRows has already closed the gaps between rows, so no unpack row length is set.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, es.format, es.type, data);
}

// words needs 4 * width * height bytes. The RGBA bytes read are turned into BGRA in place, by
// swapping the first and third of each pixel.
void ReadArgb(GLsizei width, GLsizei height, uint8_t* words) {
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, words);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i)
        std::swap(words[4 * i], words[4 * i + 2]);
}

bool MultisampleBlitCopies() {
    return false;
}

bool CopyImageOffered() {
    return false;
}

// Does nothing, so callers go by CopyImageOffered, which is false here; ReadTextureImage and
// TextureReadBackOffered pair up the same way.
void CopyTextureImage(GLuint, GLuint, GLsizei, GLsizei) {}

bool TextureReadBackOffered() {
    return false;
}

void ReadTextureImage(Format, uint8_t*) {}

GLenum FragmentCountQuery() {
    // Zero means there is nothing to count with, and FragmentCounter then makes no query.
    return 0;
}

const char* FragmentCountQueryName(GLenum) {
    return "nothing (no query to count with)";
}

uint64_t QueryResult(GLuint query) {
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    return count;
}

#else

void SetContextVersion() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

const char* ContextName() {
    return "OpenGL 3.3 core";
}

void PrepareContext() {
    // Direct3D's flat shading takes a triangle's first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

bool HaveAnisotropyExtension() {
    // Anisotropic filtering became core in 4.6, which epoxy reports as 46; older contexts need one
    // of the extensions.
    return epoxy_gl_version() >= 46 ||
           epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
           epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
}

std::string RendererName() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null on an error, which a std::string cannot be built from.
    return name != nullptr ? name : "";
}

// Both parameters go unused: GLSL 3.30 has clip distances built in and needs no precision lines.
std::string ShaderPreamble(GLenum stage, bool clipDistances) {
    return "#version 330 core\n";
}

void ClearDepth(float z) {
    glClearDepth(z);
}

void DepthRange(float nearZ, float farZ) {
    glDepthRange(nearZ, farZ);
}

void PolygonMode(GLenum mode) {
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void DrawElementsBaseVertex(GLenum mode, GLsizei count, GLintptr offset, GLint base) {
    // GL adds base after reading the 16-bit index, so the sum may pass 65535. offset is in bytes
    // into the bound element buffer.
    glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                             base);
}

GLint BorderAddress() {
    return GL_CLAMP_TO_BORDER;
}

void SamplerBorderColor(GLuint sampler, const float* rgba) {
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, rgba);
}

bool WriteStreamBuffer(size_t offset, size_t bytes, const void* data) {
    // Unsynchronized mapping does not wait for GL, so the range must hold nothing that a queued
    // draw still reads. Its old contents are dropped, so all of it has to be written.
    void* p = glMapBufferRange(
        GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    // Nothing was written, and the caller has to send the data another way.
    if (p == nullptr)
        return false;
    std::memcpy(p, data, bytes);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    return true;
}

void TextureImage(Format format, bool renderTarget, GLsizei width, GLsizei height,
                  const uint8_t* texels) {
    const DesktopFormat d = DesktopFormatOf(format);
    // Only the store differs for a render target; format and type still describe the texels passed
    // in, which may be null to allocate alone.
    const GLint internal = renderTarget ? GL_RGBA8 : static_cast<GLint>(d.internalFormat);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, d.format, d.type, texels);
    // The CPU copy of a format without alpha holds anything there.
    if (!HasAlpha(format))
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
}

void TextureSubImage(Format format, GLint x, GLint y, GLsizei width, GLsizei height,
                     GLint rowLength, const uint8_t* texels) {
    const DesktopFormat d = DesktopFormatOf(format);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, d.format, d.type, texels);
    // Back to 0, meaning rows as wide as the image, which TextureImage relies on.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void ReadArgb(GLsizei width, GLsizei height, uint8_t* words) {
    // Asks for the surface's own word layout, so no swap follows.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, words);
}

bool MultisampleBlitCopies() {
    return true;
}

bool CopyImageOffered() {
    return epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
}

void CopyTextureImage(GLuint from, GLuint to, GLsizei width, GLsizei height) {
    // Copies level 0 from corner to corner without binding either texture. The final 1 is the
    // depth, which a 2D texture needs too.
    glCopyImageSubData(from, GL_TEXTURE_2D, 0, 0, 0, 0, to, GL_TEXTURE_2D, 0, 0, 0, 0, width,
                       height, 1);
}

bool TextureReadBackOffered() {
    // OpenGL ES has no glGetTexImage.
    return epoxy_is_desktop_gl();
}

void ReadTextureImage(Format format, uint8_t* texels) {
    const DesktopFormat d = DesktopFormatOf(format);
    // Reads whichever texture is bound to GL_TEXTURE_2D, in the layout TextureImage uploads, so
    // texels has to hold the whole of level 0.
    glGetTexImage(GL_TEXTURE_2D, 0, d.format, d.type, texels);
}

GLenum FragmentCountQuery() {
    // Samples passed miss what the depth or stencil test rejects after shading
    // and count nothing twice, so they are only the fallback.
    return epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")
               ? GL_FRAGMENT_SHADER_INVOCATIONS_ARB
               : GL_SAMPLES_PASSED;
}

const char* FragmentCountQueryName(GLenum query) {
    return query == GL_SAMPLES_PASSED ? "samples passed" : "fragment-shader invocations";
}

uint64_t QueryResult(GLuint query) {
    // Asking for the result waits until GL has it. 64 bits keep counts beyond about 4.29 billion
    // from being cut.
    GLuint64 count = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
    return count;
}

#endif

}  // namespace platform::gl
