// The GLSL program that plays Direct3D 7's fixed-function pipeline: transform
// and lighting in the vertex shader, texture stage 0, colour key, alpha test
// and specular add in the fragment shader. Every state is a uniform, so one
// program serves every draw.
#pragma once

#include <epoxy/gl.h>

namespace platform {

// Vertex attribute locations the device's vertex arrays use.
enum VertexAttribute : GLuint {
    kAttributePosition = 0,
    kAttributeNormal = 1,
    kAttributeDiffuse = 2,
    kAttributeSpecular = 3,
    kAttributeTexCoord = 4,
};

constexpr int kMaxLights = 8;
constexpr int kMaxClipPlanes = 8;

struct ShaderProgram {
    GLuint program = 0;
    // Vertex stage.
    GLint transformed, worldView, projection, normalMatrix, screen, pixelOffset;
    GLint hasNormal, hasDiffuse, hasSpecular;
    GLint lighting, specularEnable, localViewer, normalizeNormals, materialSource;
    GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower;
    GLint globalAmbient, lightCount, lightPosition, lightDirection, lightDiffuse, lightSpecular,
        lightAmbient, lightAttenuation, lightSpot;
    GLint clipPlanes, clipMask;
    // Fragment stage.
    GLint texture, hasTexture, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    GLint textureFactor, flat, colorKey, keyColor, address, alphaFunc, alphaRef, addSpecular;
};

// Compiles and links the program; false (with a line on stderr) on failure.
bool BuildShaderProgram(ShaderProgram* program);
void DeleteShaderProgram(ShaderProgram* program);

}  // namespace platform
