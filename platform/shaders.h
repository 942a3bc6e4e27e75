// The GLSL programs that play Direct3D 7's fixed-function pipeline: transform
// and lighting in the vertex shader, texture stage 0, colour key, alpha test
// and specular add in the fragment shader.
//
// Every state that chooses a code path (pre-transformed or not, the vertex's
// components, lighting and each enabled light's type, material sources, the
// user clip planes, texture or none, the stage operations and arguments,
// colour key, alpha test, specular add, flat shading) is written into the
// program's source as a constant, so each variant carries only its own path:
// a software rasteriser runs every branch of a shader for every pixel, taken
// or not. The values (matrices, colours, lights, references) stay uniforms.
// program_cache.h makes the variants on demand.
#pragma once

#include "platform/gl_api.h"

#include <cstdint>

namespace platform {

// Vertex attribute locations the device's vertex arrays use.
enum VertexAttribute : GLuint {
    kAttributePosition = 0,
    kAttributeNormal = 1,
    kAttributeDiffuse = 2,
    kAttributeSpecular = 3,
    kAttributeTexCoord = 4,
    // Which of a merged draw's world x view matrices the vertex takes.
    kAttributeMatrix = 5,
};

constexpr int kMaxLights = 8;
constexpr int kMaxClipPlanes = 8;
// World x view matrices one merged draw carries (draw_batch.h); with the
// lights and planes it stays inside GL ES's 256 vertex uniform vectors.
constexpr int kBatchMatrices = 32;

// What a variant is, in canonical form: fields a variant does not read are
// zero, so states that draw alike share one program.
struct VertexVariant {
    bool transformed = false;  // D3DFVF_XYZ (else pre-transformed XYZRHW)
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
    bool lighting = false;
    bool specularEnable = false;  // lighting's specular term
    bool localViewer = false;
    bool normalize = false;
    // Diffuse, specular, ambient, emissive: 0 the material, 1 the vertex's
    // diffuse, 2 its specular colour (only where the vertex has one).
    uint8_t materialSource[4] = {};
    uint8_t lightCount = 0;
    uint8_t lightType[kMaxLights] = {};  // 1 point, 2 spot, 3 directional
    uint8_t clipMask = 0;                // CLIPPLANEENABLE, transformed only
    // Each vertex names its world x view in uWorldViews (merged draws).
    bool batched = false;
};

struct FragmentVariant {
    bool texture = false;
    bool flat = false;
    bool colorKey = false;
    bool addSpecular = false;
    // D3DTOP_* 1..16 (others draw as MODULATE); arguments as D3DTA_* with the
    // selector 0, 2, 3 or 4 and the complement (16) and alpha-replicate (32)
    // modifiers.
    uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t addressU = 0, addressV = 0;  // 1 wrap, 2 mirror, 3 clamp (colour key only)
    uint8_t alphaFunc = 8;               // D3DCMP_*; 8 (ALWAYS) when the test is off
};

// A variant packed into two words, for the cache.
struct ProgramKey {
    uint64_t vertex = 0;
    uint64_t fragment = 0;
    bool operator==(const ProgramKey& other) const {
        return vertex == other.vertex && fragment == other.fragment;
    }
    bool operator!=(const ProgramKey& other) const { return !(*this == other); }
};

ProgramKey PackKey(const VertexVariant& vertex, const FragmentVariant& fragment);
VertexVariant UnpackVertex(uint64_t word);
FragmentVariant UnpackFragment(uint64_t word);

// The groups of uniforms the device uploads together. Each program remembers
// the stamp of the values it last received for each group, so a program that
// comes back into use gets only what changed while it was away.
enum UniformGroup : int {
    kGroupViewport,    // uScreen, uPixelOffset
    kGroupWorldView,   // uWorldView, uNormalMatrix
    kGroupProjection,  // uProjection
    kGroupClipPlanes,  // uClipPlanes
    kGroupLights,      // the light arrays
    kGroupMaterial,    // material colours and power, global ambient
    kGroupStage,       // texture factor, colour key, alpha reference
    kGroupCount,
};

struct ShaderProgram {
    ProgramKey key;
    GLuint program = 0;
    // Vertex stage (-1 where the variant has no use for it).
    GLint worldView, projection, normalMatrix, screen, pixelOffset;
    GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower;
    GLint globalAmbient, lightPosition, lightDirection, lightDiffuse, lightSpecular, lightAmbient,
        lightAttenuation, lightSpot;
    GLint clipPlanes;
    GLint worldViews;  // batched variants only
    // Fragment stage.
    GLint texture, textureFactor, keyColor, alphaRef;
    uint64_t stamps[kGroupCount] = {};
};

// Compiles and links the variant the key names; false (with a line on stderr)
// on failure.
bool BuildShaderProgram(const ProgramKey& key, ShaderProgram* program);
void DeleteShaderProgram(ShaderProgram* program);

}  // namespace platform
