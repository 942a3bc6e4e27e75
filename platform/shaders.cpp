// GLSL for the fixed-function pipeline. Conventions: matrices arrive as
// Direct3D's row-major words, which GLSL reads as the transpose, so
// `m * v` computes the row-vector product v·M. Lighting is done in camera
// space with Direct3D 7's formulas.
//
// A variant's states arrive as #defines in front of one common source, and
// per-light and per-plane statements are written out one by one, so the GLSL
// compiler folds every choice away and the program holds straight-line code
// for its own path only.
#include "platform/shaders.h"
#include "platform/report.h"

#include <cstdio>
#include <string>

namespace platform {
namespace {

// ---------------------------------------------------------------- sources

const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;

uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uScreen;       // 2 / width, 2 / height, viewport x, viewport y
uniform vec2 uPixelOffset;  // the pixel-centre shift in NDC units
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uGlobalAmbient;
uniform vec4 uLightPosition[8];     // camera space
uniform vec4 uLightDirection[8];    // camera space, unit; w: range
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAttenuation[8];  // a0, a1, a2, falloff
uniform vec2 uLightSpot[8];         // cos(theta / 2), cos(phi / 2)
uniform vec4 uClipPlanes[8];        // camera space
#if BATCHED
// A merged draw's matrices, each vertex naming its own: the same product as
// uWorldView gives the draw alone.
layout(location = 5) in float aMatrix;
uniform mat4 uWorldViews[BATCH_MATRICES];
#define WORLD_VIEW uWorldViews[int(aMatrix)]
#else
#define WORLD_VIEW uWorldView
#endif

out vec4 vDiffuse;
out vec4 vSpecular;
flat out vec4 fDiffuse;
flat out vec4 fSpecular;
out vec2 vTexCoord;
#if CLIP_COUNT > 0
out float gl_ClipDistance[CLIP_COUNT];
#endif

// 0 the material, 1 the vertex's diffuse, 2 its specular colour.
vec4 Source(int source, vec4 material, vec4 diffuse, vec4 specular) {
    if (source == 1) return diffuse;
    if (source == 2) return specular;
    return material;
}

// type: 1 point, 2 spot, 3 directional.
void AddLight(int i, int type, vec3 P, vec3 N, vec3 V, inout vec3 ambientSum,
              inout vec3 diffuseSum, inout vec3 specularSum) {
    vec3 L;
    float attenuation = 1.0;
    float spot = 1.0;
    if (type == 3) {
        L = -uLightDirection[i].xyz;
    } else {
        vec3 toLight = uLightPosition[i].xyz - P;
        float d = length(toLight);
        if (d > uLightDirection[i].w) return;
        L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, -1.0);
        vec4 a = uLightAttenuation[i];
        float denominator = a.x + a.y * d + a.z * d * d;
        attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
        if (type == 2) {
            float rho = dot(uLightDirection[i].xyz, -L);
            float cosTheta = uLightSpot[i].x;
            float cosPhi = uLightSpot[i].y;
            if (rho > cosTheta) spot = 1.0;
            else if (rho <= cosPhi) spot = 0.0;
            else spot = pow((rho - cosPhi) / (cosTheta - cosPhi), a.w);
        }
    }
    float scale = attenuation * spot;
    ambientSum += uLightAmbient[i].rgb * scale;
#if HAS_NORMAL
    float NdotL = max(dot(N, L), 0.0);
#else
    float NdotL = 0.0;
#endif
    diffuseSum += uLightDiffuse[i].rgb * NdotL * scale;
#if SPECULAR_ENABLE
    if (NdotL > 0.0) {
        vec3 H = normalize(L + V);
        float NdotH = max(dot(N, H), 0.0);
        specularSum += uLightSpecular[i].rgb * pow(NdotH, uMaterialPower) * scale;
    }
#endif
}

void main() {
    // Colours arrive as the bytes of 0xAARRGGBB words: B, G, R, A.
#if HAS_DIFFUSE
    vec4 diffuse = aDiffuse.bgra;
#else
    vec4 diffuse = vec4(1.0);
#endif
#if HAS_SPECULAR
    vec4 specular = aSpecular.bgra;
#else
    vec4 specular = vec4(0.0);
#endif
    vTexCoord = aTexCoord;
#if !DEVICE_TRANSFORMS
    // Pre-transformed: screen pixels, y down, depth, 1/w.
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = (aPosition.xy - uScreen.zw) * uScreen.xy + uPixelOffset - 1.0;
    gl_Position = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);
    vec4 color = diffuse;
    vec4 specularColor = specular;
#else
    vec4 eye = WORLD_VIEW * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * eye;
    // Direct3D keeps z in [0, w] and y up; the target stores rows top first.
    clip.z = 2.0 * clip.z - clip.w;
    clip.y = -clip.y;
    clip.xy += uPixelOffset * clip.w;
    gl_Position = clip;
@CLIP@
    vec4 color = diffuse;
    vec4 specularColor = specular;
#if LIGHTING
    vec3 P = eye.xyz;
#if HAS_NORMAL
    vec3 N = uNormalMatrix * aNormal;
#if NORMALIZE
    if (dot(N, N) > 0.0) N = normalize(N);
#endif
#else
    vec3 N = vec3(0.0);
#endif
    vec4 md = Source(SOURCE_DIFFUSE, uMaterialDiffuse, diffuse, specular);
    vec4 ms = Source(SOURCE_SPECULAR, uMaterialSpecular, diffuse, specular);
    vec4 ma = Source(SOURCE_AMBIENT, uMaterialAmbient, diffuse, specular);
    vec4 me = Source(SOURCE_EMISSIVE, uMaterialEmissive, diffuse, specular);
    vec3 ambientSum = vec3(0.0);
    vec3 diffuseSum = vec3(0.0);
    vec3 specularSum = vec3(0.0);
#if LOCAL_VIEWER
    vec3 V = normalize(-P);
#else
    vec3 V = vec3(0.0, 0.0, -1.0);
#endif
@LIGHTS@
    color.rgb = me.rgb + ma.rgb * (uGlobalAmbient.rgb + ambientSum) + md.rgb * diffuseSum;
    color = clamp(vec4(color.rgb, md.a), 0.0, 1.0);
    specularColor = vec4(clamp(ms.rgb * specularSum, 0.0, 1.0), ms.a);
#endif
#endif
    vDiffuse = color;
    vSpecular = specularColor;
    fDiffuse = color;
    fSpecular = specularColor;
}
)";

const char* const kFragmentShader = R"(
#if FLAT
flat in vec4 fDiffuse;
flat in vec4 fSpecular;
#else
in vec4 vDiffuse;
in vec4 vSpecular;
#endif
in vec2 vTexCoord;
out vec4 outColor;

uniform sampler2D uTexture;
uniform vec4 uTextureFactor;
uniform vec3 uKeyColor;
uniform float uAlphaRef;

vec4 Argument(int argument, vec4 diffuse, vec4 texel, vec4 specular) {
    int which = argument & 15;
    vec4 v = diffuse;  // D3DTA_DIFFUSE, and D3DTA_CURRENT at stage 0
    if (which == 2) v = texel;
    else if (which == 3) v = uTextureFactor;
    else if (which == 4) v = specular;
    if ((argument & 16) != 0) v = 1.0 - v;
    if ((argument & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 Operate(int op, vec4 a1, vec4 a2, vec4 diffuse, vec4 texel) {
    if (op == 1) return diffuse;                            // DISABLE
    if (op == 2) return a1;                                 // SELECTARG1
    if (op == 3) return a2;                                 // SELECTARG2
    if (op == 4) return a1 * a2;                            // MODULATE
    if (op == 5) return clamp(2.0 * a1 * a2, 0.0, 1.0);     // MODULATE2X
    if (op == 6) return clamp(4.0 * a1 * a2, 0.0, 1.0);     // MODULATE4X
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);           // ADD
    if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);     // ADDSIGNED
    if (op == 9) return clamp(2.0 * (a1 + a2 - 0.5), 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);          // SUBTRACT
    if (op == 11) return clamp(a1 + a2 - a1 * a2, 0.0, 1.0);
    if (op == 12) return mix(a2, a1, diffuse.a);            // BLENDDIFFUSEALPHA
    if (op == 13) return mix(a2, a1, texel.a);              // BLENDTEXTUREALPHA
    if (op == 14) return mix(a2, a1, uTextureFactor.a);     // BLENDFACTORALPHA
    if (op == 15) return clamp(a1 + a2 * (1.0 - texel.a), 0.0, 1.0);
    if (op == 16) return mix(a2, a1, diffuse.a);            // BLENDCURRENTALPHA
    return a1 * a2;
}

int Wrap(int p, int size, int mode) {
    if (mode == 3) return clamp(p, 0, size - 1);
    if (mode == 2) {
        int period = 2 * size;
        int m = ((p % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    return ((p % size) + size) % size;
}

bool Compare(int func, float a, float b) {
    if (func == 1) return false;
    if (func == 2) return a < b;
    if (func == 3) return a == b;
    if (func == 4) return a <= b;
    if (func == 5) return a > b;
    if (func == 6) return a != b;
    if (func == 7) return a >= b;
    return true;
}

void main() {
#if FLAT
    vec4 diffuse = fDiffuse;
    vec4 specular = fSpecular;
#else
    vec4 diffuse = vDiffuse;
    vec4 specular = vSpecular;
#endif
    vec4 color = diffuse;
#if HAS_TEXTURE
#if COLOR_KEY
    // The key is compared with the texel nearest the sample point,
    // before any filtering blends it with its neighbours.
    ivec2 size = textureSize(uTexture, 0);
    ivec2 p = ivec2(floor(vTexCoord * vec2(size)));
    p = ivec2(Wrap(p.x, size.x, ADDRESS_U), Wrap(p.y, size.y, ADDRESS_V));
    vec3 nearest = texelFetch(uTexture, p, 0).rgb;
    if (all(lessThan(abs(nearest - uKeyColor), vec3(1.5 / 255.0)))) discard;
#endif
    vec4 texel = texture(uTexture, vTexCoord);
    vec4 c = Operate(COLOR_OP, Argument(COLOR_ARG1, diffuse, texel, specular),
                     Argument(COLOR_ARG2, diffuse, texel, specular), diffuse, texel);
    vec4 a = Operate(ALPHA_OP, Argument(ALPHA_ARG1, diffuse, texel, specular),
                     Argument(ALPHA_ARG2, diffuse, texel, specular), diffuse, texel);
    color = vec4(c.rgb, a.a);
#endif
#if ADD_SPECULAR
    color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);
#endif
#if ALPHA_FUNC != 8
    if (!Compare(ALPHA_FUNC, floor(color.a * 255.0 + 0.5), uAlphaRef)) discard;
#endif
    outColor = color;
}
)";

void Define(std::string* s, const char* name, int value) {
    char line[96];
    std::snprintf(line, sizeof line, "#define %s %d\n", name, value);
    *s += line;
}

void Replace(std::string* s, const char* marker, const std::string& with) {
    const size_t at = s->find(marker);
    if (at != std::string::npos)
        s->replace(at, std::string(marker).size(), with);
}

std::string VertexSource(const VertexVariant& v) {
    int clipCount = 0;
    for (int i = 0; i < kMaxClipPlanes; ++i)
        if ((v.clipMask >> i) & 1)
            clipCount = i + 1;
    std::string s = gl::ShaderPreamble(GL_VERTEX_SHADER, clipCount > 0);
    Define(&s, "DEVICE_TRANSFORMS", v.deviceTransforms);
    Define(&s, "HAS_NORMAL", v.hasNormal);
    Define(&s, "HAS_DIFFUSE", v.hasDiffuse);
    Define(&s, "HAS_SPECULAR", v.hasSpecular);
    Define(&s, "LIGHTING", v.lighting);
    Define(&s, "SPECULAR_ENABLE", v.specularEnable);
    Define(&s, "LOCAL_VIEWER", v.localViewer);
    Define(&s, "NORMALIZE", v.normalize);
    Define(&s, "SOURCE_DIFFUSE", v.materialSource[0]);
    Define(&s, "SOURCE_SPECULAR", v.materialSource[1]);
    Define(&s, "SOURCE_AMBIENT", v.materialSource[2]);
    Define(&s, "SOURCE_EMISSIVE", v.materialSource[3]);
    Define(&s, "CLIP_COUNT", clipCount);
    Define(&s, "BATCHED", v.batched);
    Define(&s, "BATCH_MATRICES", kBatchMatrices);
    std::string body = kVertexShader;
    // Planes below the highest enabled one but not enabled themselves are
    // written as inside: their GL_CLIP_DISTANCEi stays disabled, and a
    // distance left unwritten would be undefined.
    std::string clip;
    char line[160];
    for (int i = 0; i < clipCount; ++i) {
        if ((v.clipMask >> i) & 1)
            std::snprintf(line, sizeof line,
                          "    gl_ClipDistance[%d] = dot(uClipPlanes[%d], eye);\n", i, i);
        else
            std::snprintf(line, sizeof line, "    gl_ClipDistance[%d] = 1.0;\n", i);
        clip += line;
    }
    Replace(&body, "@CLIP@", clip);
    std::string lights;
    for (int i = 0; i < v.lightCount; ++i) {
        std::snprintf(line, sizeof line,
                      "    AddLight(%d, %d, P, N, V, ambientSum, diffuseSum, specularSum);\n", i,
                      v.lightType[i]);
        lights += line;
    }
    Replace(&body, "@LIGHTS@", lights);
    return s + body;
}

std::string FragmentSource(const FragmentVariant& f) {
    std::string s = gl::ShaderPreamble(GL_FRAGMENT_SHADER, false);
    Define(&s, "HAS_TEXTURE", f.texture);
    Define(&s, "FLAT", f.flat);
    Define(&s, "COLOR_KEY", f.colorKey);
    Define(&s, "ADD_SPECULAR", f.addSpecular);
    Define(&s, "COLOR_OP", f.colorOp);
    Define(&s, "COLOR_ARG1", f.colorArg1);
    Define(&s, "COLOR_ARG2", f.colorArg2);
    Define(&s, "ALPHA_OP", f.alphaOp);
    Define(&s, "ALPHA_ARG1", f.alphaArg1);
    Define(&s, "ALPHA_ARG2", f.alphaArg2);
    Define(&s, "ADDRESS_U", f.addressU);
    Define(&s, "ADDRESS_V", f.addressV);
    Define(&s, "ALPHA_FUNC", f.alphaFunc);
    return s + kFragmentShader;
}

GLuint Compile(GLenum type, const std::string& text) {
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        platform::Report(platform::kSubjectOpenGL, "a shader does not compile:\n%s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool BuildShaderProgram(const ProgramKey& key, ShaderProgram* p) {
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexSource(UnpackVertex(key.vertex)));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentSource(UnpackFragment(key.fragment)));
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        platform::Report(platform::kSubjectOpenGL, "a shader program does not link:\n%s", log);
        glDeleteProgram(program);
        return false;
    }
    *p = ShaderProgram{};
    p->key = key;
    p->program = program;
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    p->worldView = at("uWorldView");
    p->projection = at("uProjection");
    p->normalMatrix = at("uNormalMatrix");
    p->screen = at("uScreen");
    p->pixelOffset = at("uPixelOffset");
    p->materialDiffuse = at("uMaterialDiffuse");
    p->materialAmbient = at("uMaterialAmbient");
    p->materialSpecular = at("uMaterialSpecular");
    p->materialEmissive = at("uMaterialEmissive");
    p->materialPower = at("uMaterialPower");
    p->globalAmbient = at("uGlobalAmbient");
    p->lightPosition = at("uLightPosition");
    p->lightDirection = at("uLightDirection");
    p->lightDiffuse = at("uLightDiffuse");
    p->lightSpecular = at("uLightSpecular");
    p->lightAmbient = at("uLightAmbient");
    p->lightAttenuation = at("uLightAttenuation");
    p->lightSpot = at("uLightSpot");
    p->clipPlanes = at("uClipPlanes");
    p->worldViews = at("uWorldViews");
    p->texture = at("uTexture");
    p->textureFactor = at("uTextureFactor");
    p->keyColor = at("uKeyColor");
    p->alphaRef = at("uAlphaRef");
    return true;
}

void DeleteShaderProgram(ShaderProgram* p) {
    if (p->program != 0)
        glDeleteProgram(p->program);
    p->program = 0;
}

}  // namespace platform
