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
#include "platform/shader_key.h"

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

// World x view matrices one merged draw carries (draw_batch.h); with the
// lights and planes it stays inside GL ES's 256 vertex uniform vectors.
constexpr int kBatchMatrices = 32;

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
