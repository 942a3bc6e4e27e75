// GLSL for the fixed-function pipeline. Conventions: matrices arrive as
// Direct3D's row-major words, which GLSL reads as the transpose, so
// `m * v` computes the row-vector product v·M. Lighting is done in camera
// space with Direct3D 7's formulas.
#include "platform/shaders.h"

#include <cstdio>

namespace platform {
namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;

uniform int uTransformed;
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uScreen;       // 2 / width, 2 / height, viewport x, viewport y
uniform vec2 uPixelOffset;  // the pixel-centre shift in NDC units
uniform int uHasNormal;
uniform int uHasDiffuse;
uniform int uHasSpecular;
uniform int uLighting;
uniform int uSpecularEnable;
uniform int uLocalViewer;
uniform int uNormalize;
uniform ivec4 uMaterialSource;  // diffuse, specular, ambient, emissive
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uGlobalAmbient;
uniform int uLightCount;
uniform vec4 uLightPosition[8];     // camera space; w: 1 point, 2 spot, 3 directional
uniform vec4 uLightDirection[8];    // camera space, unit; w: range
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAttenuation[8];  // a0, a1, a2, falloff
uniform vec2 uLightSpot[8];         // cos(theta / 2), cos(phi / 2)
uniform vec4 uClipPlanes[8];        // camera space
uniform int uClipMask;              // CLIPPLANEENABLE

out vec4 vDiffuse;
out vec4 vSpecular;
flat out vec4 fDiffuse;
flat out vec4 fSpecular;
out vec2 vTexCoord;
out float gl_ClipDistance[8];

vec4 Source(int source, vec4 material, vec4 diffuse, vec4 specular) {
    if (source == 1 && uHasDiffuse != 0) return diffuse;
    if (source == 2 && uHasSpecular != 0) return specular;
    return material;
}

void main() {
    vec4 diffuse = uHasDiffuse != 0 ? aDiffuse : vec4(1.0);
    vec4 specular = uHasSpecular != 0 ? aSpecular : vec4(0.0);
    vTexCoord = aTexCoord;
    if (uTransformed == 0) {
        // Pre-transformed: screen pixels, y down, depth, 1/w.
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 ndc = (aPosition.xy - uScreen.zw) * uScreen.xy + uPixelOffset - 1.0;
        gl_Position = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);
        for (int i = 0; i < 8; ++i) gl_ClipDistance[i] = 1.0;
        vDiffuse = diffuse;
        vSpecular = specular;
        fDiffuse = diffuse;
        fSpecular = specular;
        return;
    }
    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * eye;
    // Direct3D keeps z in [0, w] and y up; the target stores rows top first.
    clip.z = 2.0 * clip.z - clip.w;
    clip.y = -clip.y;
    clip.xy += uPixelOffset * clip.w;
    gl_Position = clip;
    // Disabled planes are written as inside too: llvmpipe was seen to keep
    // cutting with a distance whose plane had been disabled again.
    for (int i = 0; i < 8; ++i)
        gl_ClipDistance[i] = ((uClipMask >> i) & 1) != 0 ? dot(uClipPlanes[i], eye) : 1.0;

    vec4 color = diffuse;
    vec4 spec = specular;
    if (uLighting != 0) {
        vec3 P = eye.xyz;
        vec3 N = uNormalMatrix * aNormal;
        if (uNormalize != 0 && dot(N, N) > 0.0) N = normalize(N);
        vec4 md = Source(uMaterialSource.x, uMaterialDiffuse, diffuse, specular);
        vec4 ms = Source(uMaterialSource.y, uMaterialSpecular, diffuse, specular);
        vec4 ma = Source(uMaterialSource.z, uMaterialAmbient, diffuse, specular);
        vec4 me = Source(uMaterialSource.w, uMaterialEmissive, diffuse, specular);
        vec3 ambientSum = vec3(0.0);
        vec3 diffuseSum = vec3(0.0);
        vec3 specularSum = vec3(0.0);
        vec3 V = uLocalViewer != 0 ? normalize(-P) : vec3(0.0, 0.0, -1.0);
        for (int i = 0; i < uLightCount; ++i) {
            int type = int(uLightPosition[i].w);
            vec3 L;
            float attenuation = 1.0;
            float spot = 1.0;
            if (type == 3) {
                L = -uLightDirection[i].xyz;
            } else {
                vec3 toLight = uLightPosition[i].xyz - P;
                float d = length(toLight);
                if (d > uLightDirection[i].w) continue;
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
            float NdotL = uHasNormal != 0 ? max(dot(N, L), 0.0) : 0.0;
            diffuseSum += uLightDiffuse[i].rgb * NdotL * scale;
            if (uSpecularEnable != 0 && NdotL > 0.0) {
                vec3 H = normalize(L + V);
                float NdotH = max(dot(N, H), 0.0);
                specularSum += uLightSpecular[i].rgb * pow(NdotH, uMaterialPower) * scale;
            }
        }
        color.rgb = me.rgb + ma.rgb * (uGlobalAmbient.rgb + ambientSum) + md.rgb * diffuseSum;
        color = clamp(vec4(color.rgb, md.a), 0.0, 1.0);
        spec = vec4(clamp(ms.rgb * specularSum, 0.0, 1.0), ms.a);
    }
    vDiffuse = color;
    vSpecular = spec;
    fDiffuse = color;
    fSpecular = spec;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
flat in vec4 fDiffuse;
flat in vec4 fSpecular;
in vec2 vTexCoord;
out vec4 outColor;

uniform sampler2D uTexture;
uniform int uHasTexture;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform vec4 uTextureFactor;
uniform int uFlat;
uniform int uColorKey;
uniform vec3 uKeyColor;
uniform ivec2 uAddress;  // per axis: 1 wrap, 2 mirror, 3 clamp, 4 border
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform int uAddSpecular;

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
    if (mode == 3 || mode == 4) return clamp(p, 0, size - 1);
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
    vec4 diffuse = uFlat != 0 ? fDiffuse : vDiffuse;
    vec4 specular = uFlat != 0 ? fSpecular : vSpecular;
    vec4 color = diffuse;
    if (uHasTexture != 0) {
        if (uColorKey != 0) {
            // The key is compared with the texel nearest the sample point,
            // before any filtering blends it with its neighbours.
            ivec2 size = textureSize(uTexture, 0);
            ivec2 p = ivec2(floor(vTexCoord * vec2(size)));
            p = ivec2(Wrap(p.x, size.x, uAddress.x), Wrap(p.y, size.y, uAddress.y));
            vec3 nearest = texelFetch(uTexture, p, 0).rgb;
            if (all(lessThan(abs(nearest - uKeyColor), vec3(1.5 / 255.0)))) discard;
        }
        vec4 texel = texture(uTexture, vTexCoord);
        vec4 c = Operate(uColorOp, Argument(uColorArg1, diffuse, texel, specular),
                         Argument(uColorArg2, diffuse, texel, specular), diffuse, texel);
        vec4 a = Operate(uAlphaOp, Argument(uAlphaArg1, diffuse, texel, specular),
                         Argument(uAlphaArg2, diffuse, texel, specular), diffuse, texel);
        color = vec4(c.rgb, a.a);
    }
    if (uAddSpecular != 0) color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);
    if (uAlphaFunc != 8 && !Compare(uAlphaFunc, floor(color.a * 255.0 + 0.5), uAlphaRef)) discard;
    outColor = color;
}
)";

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "platform: shader does not compile:\n%s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool BuildShaderProgram(ShaderProgram* p) {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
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
        std::fprintf(stderr, "platform: shader program does not link:\n%s\n", log);
        glDeleteProgram(program);
        return false;
    }
    p->program = program;
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    p->transformed = at("uTransformed");
    p->worldView = at("uWorldView");
    p->projection = at("uProjection");
    p->normalMatrix = at("uNormalMatrix");
    p->screen = at("uScreen");
    p->pixelOffset = at("uPixelOffset");
    p->hasNormal = at("uHasNormal");
    p->hasDiffuse = at("uHasDiffuse");
    p->hasSpecular = at("uHasSpecular");
    p->lighting = at("uLighting");
    p->specularEnable = at("uSpecularEnable");
    p->localViewer = at("uLocalViewer");
    p->normalizeNormals = at("uNormalize");
    p->materialSource = at("uMaterialSource");
    p->materialDiffuse = at("uMaterialDiffuse");
    p->materialAmbient = at("uMaterialAmbient");
    p->materialSpecular = at("uMaterialSpecular");
    p->materialEmissive = at("uMaterialEmissive");
    p->materialPower = at("uMaterialPower");
    p->globalAmbient = at("uGlobalAmbient");
    p->lightCount = at("uLightCount");
    p->lightPosition = at("uLightPosition");
    p->lightDirection = at("uLightDirection");
    p->lightDiffuse = at("uLightDiffuse");
    p->lightSpecular = at("uLightSpecular");
    p->lightAmbient = at("uLightAmbient");
    p->lightAttenuation = at("uLightAttenuation");
    p->lightSpot = at("uLightSpot");
    p->clipPlanes = at("uClipPlanes");
    p->clipMask = at("uClipMask");
    p->texture = at("uTexture");
    p->hasTexture = at("uHasTexture");
    p->colorOp = at("uColorOp");
    p->colorArg1 = at("uColorArg1");
    p->colorArg2 = at("uColorArg2");
    p->alphaOp = at("uAlphaOp");
    p->alphaArg1 = at("uAlphaArg1");
    p->alphaArg2 = at("uAlphaArg2");
    p->textureFactor = at("uTextureFactor");
    p->flat = at("uFlat");
    p->colorKey = at("uColorKey");
    p->keyColor = at("uKeyColor");
    p->address = at("uAddress");
    p->alphaFunc = at("uAlphaFunc");
    p->alphaRef = at("uAlphaRef");
    p->addSpecular = at("uAddSpecular");
    return true;
}

void DeleteShaderProgram(ShaderProgram* p) {
    if (p->program != 0)
        glDeleteProgram(p->program);
    p->program = 0;
}

}  // namespace platform
