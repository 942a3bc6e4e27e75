// The storm of 300 textured quads that rises in the tunnel flight's last seconds
// and carries on without a break behind the tentacles. Both parts keep their own
// vertex and index arrays; this module only builds and moves them.
//
// Each quad is a 10 x 20 card standing on the template corners (-5, -25, 20),
// (5, -25, 20), (-5, -25, 0), (5, -25, 0), texture coordinates (0, 0), (1, 0),
// (0, 1), (1, 1), colour 0x80FFFFFF, drawn as an indexed triangle list with
// D3DFVF_LVERTEX. A quad's place depends on its index and the phase k alone, so
// the picture at a given k is the same whichever part draws it (the tunnel ends
// at k = 10, where the tentacles begin).
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "platform/d3dtypes.h"

namespace storm {

inline constexpr int kQuadCount = 300;
inline constexpr int kVertexCount = 4 * kQuadCount;  // 1200
inline constexpr int kIndexCount = 6 * kQuadCount;   // 1800
inline constexpr D3DCOLOR kQuadColour = 0x80FFFFFF;

// The template corner c (0 to 3) of every quad.
Vector3 TemplateCorner(int corner);

// Every quad at the template corners with colour kQuadColour, specular 0, and its
// six indices 4i, 4i + 1, 4i + 2, 4i + 1, 4i + 2, 4i + 3. vertices holds
// kVertexCount records, indices kIndexCount.
void BuildStormQuads(D3DLVERTEX* vertices, uint16_t* indices);

// The placement of quad i (0 to 299) at phase k: with n = 300 - i and sign s
// (firstSign for even i, -firstSign for odd i),
//   z    = 300 - fmod((cos(2n) + 2) * k * 70, 320)
//   roll = (2 sin(2i + 1) + 3) * k * s * 3
//   M    = UniformScaling(1 + 0.5 sin(i)) x Rotation(10, 0, roll) x Translation(0, 0, z)
Matrix4 StormQuadMatrix(int quad, float k, float firstSign);
// The depth z of that placement alone.
float StormQuadDepth(int quad, float k);

// Moves the four positions of every quad to the template corners through its
// StormQuadMatrix; colours and texture coordinates stay as they are.
void UpdateStorm(D3DLVERTEX* vertices, float k, float firstSign);

}  // namespace storm
