// The 36 vertices of an axis-aligned box, a non-indexed triangle list for
// DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, ...).
//
// Faces in the order z-, z+, y+, y-, x-, x+, two triangles each, clockwise seen from
// outside (left-handed, y up), so default culling removes the inner faces. Every
// vertex carries the normal of its corner direction with components of 0.5643 (not
// 1/sqrt(3)), so lit boxes shade like rounded bodies. Texture coordinates are 0 or
// 1: each face shows the whole texture once.
#pragma once

#include "math/vector.h"
#include "platform/d3dtypes.h"

constexpr int kBoxVertexCount = 36;

// Writes 36 vertices at out: the box of half edge halfSize around centre.
void BuildBoxMesh(D3DVERTEX* out, float halfSize, Vector3 centre);
