#include "scene/box_mesh.h"

namespace {

// The normal's component along each axis: deliberately 0.5643, not 1/sqrt(3), so
// that the corner normals are a little shorter than unit length.
constexpr float kCornerNormal = 0.5643f;

struct BoxCorner {
    signed char sx, sy, sz;
    unsigned char tu, tv;
};

// Faces z-, z+, y+, y-, x-, x+, two clockwise triangles each seen from outside.
constexpr BoxCorner kBoxCorners[kBoxVertexCount] = {
    {-1, +1, -1, 0, 0}, {+1, +1, -1, 1, 0}, {-1, -1, -1, 0, 1},  // z = cz - h
    {-1, -1, -1, 0, 1}, {+1, +1, -1, 1, 0}, {+1, -1, -1, 1, 1},  //
    {-1, -1, +1, 0, 1}, {+1, +1, +1, 1, 0}, {-1, +1, +1, 0, 0},  // z = cz + h
    {+1, -1, +1, 1, 1}, {+1, +1, +1, 1, 0}, {-1, -1, +1, 0, 1},  //
    {-1, +1, -1, 0, 0}, {+1, +1, +1, 1, 1}, {+1, +1, -1, 1, 0},  // y = cy + h
    {-1, +1, -1, 0, 0}, {-1, +1, +1, 0, 1}, {+1, +1, +1, 1, 1},  //
    {-1, -1, -1, 0, 0}, {+1, -1, -1, 1, 0}, {+1, -1, +1, 1, 1},  // y = cy - h
    {-1, -1, -1, 0, 0}, {+1, -1, +1, 1, 1}, {-1, -1, +1, 0, 1},  //
    {-1, +1, -1, 0, 0}, {-1, -1, -1, 0, 1}, {-1, -1, +1, 1, 1},  // x = cx - h
    {-1, +1, -1, 0, 0}, {-1, -1, +1, 1, 1}, {-1, +1, +1, 1, 0},  //
    {+1, -1, -1, 0, 1}, {+1, +1, -1, 0, 0}, {+1, -1, +1, 1, 1},  // x = cx + h
    {+1, +1, -1, 0, 0}, {+1, +1, +1, 1, 0}, {+1, -1, +1, 1, 1},  //
};

}  // namespace

void BuildBoxMesh(D3DVERTEX* out, float halfSize, Vector3 centre) {
    for (int i = 0; i < kBoxVertexCount; ++i) {
        const BoxCorner& c = kBoxCorners[i];
        D3DVERTEX& v = out[i];
        v.x = centre.x + c.sx * halfSize;
        v.y = centre.y + c.sy * halfSize;
        v.z = centre.z + c.sz * halfSize;
        v.nx = c.sx * kCornerNormal;
        v.ny = c.sy * kCornerNormal;
        v.nz = c.sz * kCornerNormal;
        v.tu = c.tu;
        v.tv = c.tv;
    }
}
